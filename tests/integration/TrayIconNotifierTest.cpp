// The real program's notification-area icon on a StatusNotifierItem desktop (KDE, GNOME with the
// AppIndicator extension): on a session bus of the test's own, the test plays the desktop's
// StatusNotifierWatcher and notification server. The program registers its item with the tip and
// sends the welcome balloon as a notification; it registers again when the watcher restarts.
#include "RealProgram.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace integration;

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kNotificationsService = QStringLiteral("org.freedesktop.Notifications");

// The watcher as a desktop's panel runs it: it takes the items' registrations.
class Watcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registeredItems() const { return Items(); }

    // Each registration: the item's service (or path) and the caller's bus name.
    QStringList Items() const { return items_; }
    QStringList Senders() const { return senders_; }
    void Clear() {
        items_.clear();
        senders_.clear();
    }

public slots:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
        items_ << service;
        senders_ << message.service();
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList items_;
    QStringList senders_;
};

// The notification server: records what it is asked to show.
class Notifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString summary;
        QString body;
    };
    QList<Shown> AllShown() const { return shown_; }

public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int) {
        shown_.append({summary, body});
        return uint(shown_.size());
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
    void CloseNotification(uint) {}
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = QStringLiteral("Lirvane tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("test notifications");
    }

private:
    QList<Shown> shown_;
};

// The item's tool tip text: (icon name, icon pixmaps, title, text).
QString ToolTipTitle(const QString& service, const QString& path) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("ToolTip");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QString();
    const QDBusArgument tip =
        reply.arguments().front().value<QDBusVariant>().variant().value<QDBusArgument>();
    QString iconName;
    QString title;
    QString text;
    tip.beginStructure();
    tip >> iconName;
    tip.beginArray();
    while (!tip.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray pixels;
        tip.beginStructure();
        tip >> width >> height >> pixels;
        tip.endStructure();
    }
    tip.endArray();
    tip >> title >> text;
    tip.endStructure();
    return title + text;
}

} // namespace

class TrayIconNotifierTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void itemRegistersAndComesBackWithTheWatcher();

private:
    bool StartWatcher();
    void StopWatcher();

    QTemporaryDir busFolder_;
    QProcess bus_;
    Watcher watcher_;
    Notifications notifications_;
};

void TrayIconNotifierTest::initTestCase() {
    const QString missing = MissingWindowServices();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        QSKIP("dbus-daemon is not installed");

    // A session bus of the test's own: other tests' programs keep the classic tray.
    const QString config = busFolder_.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                       "Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                       "<auth>EXTERNAL</auth><policy context=\"default\">"
                       "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
            .arg(busFolder_.path())
            .toUtf8());
    file.close();
    bus_.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    QVERIFY(bus_.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(bus_.canReadLine(), 10000);
    const QByteArray address = bus_.readLine().trimmed();
    // The program inherits the address; the test's own session bus is this one too.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY2(bus.isConnected(), qPrintable(bus.lastError().message()));
    QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications_,
                               QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher_,
                               QDBusConnection::ExportAllSlots |
                                   QDBusConnection::ExportAllProperties |
                                   QDBusConnection::ExportAllSignals));
    QVERIFY(bus.registerService(kNotificationsService));
    QVERIFY(StartWatcher());
}

void TrayIconNotifierTest::cleanupTestCase() {
    QDBusConnection::sessionBus().unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    QDBusConnection::sessionBus().unregisterObject(
        QStringLiteral("/org/freedesktop/Notifications"));
    bus_.terminate();
    bus_.waitForFinished(5000);
}

// The panel's watcher comes and goes with its bus name.
bool TrayIconNotifierTest::StartWatcher() {
    return QDBusConnection::sessionBus().registerService(kWatcherService);
}

void TrayIconNotifierTest::StopWatcher() {
    QDBusConnection::sessionBus().unregisterService(kWatcherService);
    watcher_.Clear();
}

void TrayIconNotifierTest::itemRegistersAndComesBackWithTheWatcher() {
    ProgramCopy copy;
    QVERIFY(copy.isValid());
    // The program asks the watcher while it starts: the test answers while it waits.
    QProcess* program = copy.start();
    quint64 window = 0;
    QTRY_VERIFY_WITH_TIMEOUT((window = WaitForWindow(program->processId(), 100)) != 0, 20000);

    // The item, with the three-character tip, and the welcome balloon as a notification.
    QTRY_COMPARE_WITH_TIMEOUT(watcher_.Items().size(), 1, 30000);
    const QString item = watcher_.Items().front();
    const QString service = item.startsWith(QLatin1Char('/')) ? watcher_.Senders().front() : item;
    const QString path =
        item.startsWith(QLatin1Char('/')) ? item : QStringLiteral("/StatusNotifierItem");
    QTRY_COMPARE_WITH_TIMEOUT(ToolTipTitle(service, path).size(), 3, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(notifications_.AllShown().size(), 1, 30000);
    QCOMPARE(notifications_.AllShown().front().summary, QStringLiteral("【Lirvane】"));
    QVERIFY(
        notifications_.AllShown().front().body.startsWith(QStringLiteral("欢迎使用 Lirvane！")));

    // The panel restarts: the item registers again, without a second balloon.
    StopWatcher();
    QVERIFY(StartWatcher());
    QTRY_COMPARE_WITH_TIMEOUT(watcher_.Items().size(), 1, 30000);
    QCOMPARE(notifications_.AllShown().size(), 1);

    // Closing the window ends the program, and its item with it.
    QVERIFY(RequestClose(window));
    QTRY_COMPARE_WITH_TIMEOUT(program->state(), QProcess::NotRunning, 15000);
    QCOMPARE(program->exitCode(), 0);
    QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
        watcher_.Senders().front()));
}

QTEST_MAIN(TrayIconNotifierTest)
#include "TrayIconNotifierTest.moc"
