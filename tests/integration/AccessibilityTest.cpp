// What a screen reader finds in the real program: its controls with their names, roles and
// states, read from outside the program over the accessibility bus (AT-SPI on D-Bus), the way
// Orca reads them.
#include "RealProgram.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <optional>
#include <queue>

using namespace integration;

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
constexpr int kCallTimeout = 5000;

// States of an accessible object, by their bit numbers in AT-SPI's state set.
enum AtSpiState : int { kEnabled = 8, kFocusable = 11, kSensitive = 24, kShowing = 25 };
// The relation of an object to the labels that say what it is for.
constexpr uint kLabelledBy = 2;

struct Reference {
    QString service;
    QString path;
};

struct Node {
    Reference reference;
    QString name;
    QString role;
    quint64 states = 0;
    QStringList labels;
    bool has(AtSpiState state) const { return (states >> state & 1u) != 0; }
};

QString Describe(const QList<Node>& nodes) {
    QStringList lines;
    for (const Node& node : nodes) {
        lines << QStringLiteral("  %1 \"%2\" states %3 labelled by \"%4\"")
                     .arg(node.role, node.name, QString::number(node.states, 16),
                          node.labels.join(QStringLiteral("\", \"")));
    }
    return lines.join(QLatin1Char('\n'));
}

// A client of the accessibility bus, as a screen reader is one.
class AccessibilityBus {
public:
    // Asks the session bus where the accessibility bus is; "" when it could be reached.
    QString connect() {
        const QDBusConnection session = QDBusConnection::sessionBus();
        if (!session.isConnected()) {
            return QStringLiteral("no D-Bus session bus (run under scripts/with-test-services.sh)");
        }
        const QDBusMessage reply =
            session.call(QDBusMessage::createMethodCall(
                             QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                             QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
                         QDBus::Block, kCallTimeout);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return QStringLiteral("no accessibility bus (at-spi2-core): ") + reply.errorMessage();
        }
        bus_ = QDBusConnection::connectToBus(reply.arguments().constFirst().toString(),
                                             QStringLiteral("a11y"));
        return bus_.isConnected() ? QString()
                                  : QStringLiteral("cannot connect to the accessibility bus: ") +
                                        bus_.lastError().message();
    }

    // The application that process `pid` registered with the desktop, waiting up to `timeout`.
    std::optional<Reference> application(qint64 pid, int timeout) {
        QElapsedTimer timer;
        timer.start();
        do {
            const Reference desktop{QStringLiteral("org.a11y.atspi.Registry"),
                                    QStringLiteral("/org/a11y/atspi/accessible/root")};
            for (const Reference& child : children(desktop)) {
                const auto owner = bus_.interface()->servicePid(child.service);
                if (owner.isValid() && owner.value() == pid) {
                    return child;
                }
            }
            QTest::qWait(100);
        } while (timer.elapsed() < timeout);
        return std::nullopt;
    }

    // Every object under `root`, breadth first, at most `limit` of them.
    QList<Node> tree(const Reference& root, int limit) {
        QList<Node> nodes;
        std::queue<Reference> waiting;
        waiting.push(root);
        while (!waiting.empty() && nodes.size() < limit) {
            const Reference reference = waiting.front();
            waiting.pop();
            nodes << node(reference);
            for (const Reference& child : children(reference)) {
                waiting.push(child);
            }
        }
        return nodes;
    }

    // Tells the desktop that this client listens to `event` ("object:property-change:..."), as a
    // screen reader does; programs send only the events someone listens to.
    bool registerEvent(const QString& event) {
        const QDBusMessage reply = call(
            {QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry")},
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"),
            {event, QStringList(), QString()});
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    // Calls `receiver`'s slot `slot(QDBusMessage)` for every object event `member`.
    bool connectObjectEvent(const QString& member, QObject* receiver, const char* slot) {
        return bus_.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                            member, receiver, slot);
    }

    // Sets the current value of a control with the Value interface, as a screen reader does.
    bool setCurrentValue(const Reference& object, double value) {
        const QDBusMessage reply =
            call(object, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                 {QStringLiteral("org.a11y.atspi.Value"), QStringLiteral("CurrentValue"),
                  QVariant::fromValue(QDBusVariant(value))});
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    QString name(const Reference& object) {
        const QVariant name =
            first(call(object, QStringLiteral("org.freedesktop.DBus.Properties"),
                       QStringLiteral("Get"), {kAccessible, QStringLiteral("Name")}));
        return name.value<QDBusVariant>().variant().toString();
    }

private:
    QDBusMessage call(const Reference& object, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(object.service, object.path, interface, method);
        message.setArguments(arguments);
        return bus_.call(message, QDBus::Block, kCallTimeout);
    }

    QVariant first(const QDBusMessage& reply) {
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                   ? reply.arguments().constFirst()
                   : QVariant();
    }

    static Reference ReadReference(const QDBusArgument& argument) {
        Reference reference;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> reference.service >> path;
        argument.endStructure();
        reference.path = path.path();
        return reference;
    }

    // An array of object references, D-Bus type a(so).
    static QList<Reference> ReadReferences(const QDBusArgument& argument) {
        QList<Reference> references;
        argument.beginArray();
        while (!argument.atEnd()) {
            references << ReadReference(argument);
        }
        argument.endArray();
        return references;
    }

    QList<Reference> children(const Reference& object) {
        const QVariant list = first(call(object, kAccessible, QStringLiteral("GetChildren")));
        return list.canConvert<QDBusArgument>() ? ReadReferences(list.value<QDBusArgument>())
                                                : QList<Reference>();
    }

    // The names of the labels of `object`; its relation set has D-Bus type a(ua(so)).
    QStringList labels(const Reference& object) {
        QStringList found;
        const QVariant set = first(call(object, kAccessible, QStringLiteral("GetRelationSet")));
        if (!set.canConvert<QDBusArgument>()) {
            return found;
        }
        const auto argument = set.value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            uint type = 0;
            argument.beginStructure();
            argument >> type;
            const QList<Reference> targets = ReadReferences(argument);
            argument.endStructure();
            if (type == kLabelledBy) {
                for (const Reference& target : targets) {
                    found << name(target);
                }
            }
        }
        argument.endArray();
        return found;
    }

    Node node(const Reference& object) {
        Node node;
        node.reference = object;
        node.name = name(object);
        node.labels = labels(object);
        node.role = first(call(object, kAccessible, QStringLiteral("GetRoleName"))).toString();
        const QVariant states = first(call(object, kAccessible, QStringLiteral("GetState")));
        if (states.canConvert<QDBusArgument>()) {
            const auto words = qdbus_cast<QList<uint>>(states.value<QDBusArgument>());
            for (qsizetype i = 0; i < words.size() && i < 2; ++i) {
                node.states |= quint64{words[i]} << (32 * i);
            }
        }
        return node;
    }

    QDBusConnection bus_{QString()};
};

// The objects whose name changed, in the order a screen reader hears of them. The event names
// the object; the reader then reads its new name.
class NameChanges : public QObject {
    Q_OBJECT
public:
    QStringList paths;

public slots:
    void take(const QDBusMessage& message) {
        const QVariantList arguments = message.arguments();
        if (!arguments.isEmpty() && arguments[0].toString() == QStringLiteral("accessible-name")) {
            paths << message.path();
        }
    }
};

const Node* FindNode(const QList<Node>& nodes, const QString& role, const QString& name = {}) {
    for (const Node& node : nodes) {
        if (node.role == role && (name.isEmpty() || node.name == name)) {
            return &node;
        }
    }
    return nullptr;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void controlHasItsNameAndRole_data();
    void controlHasItsNameAndRole();
    void voiceBoxIsLabelled();
    void everyFocusableControlHasAName();
    void sliderSetByScreenReaderIsHeardOnTheStatusLine();

private:
    std::unique_ptr<ProgramCopy> program_;
    AccessibilityBus bus_;
    NameChanges nameChanges_;
    QList<Node> nodes_;
};

void AccessibilityTest::initTestCase() {
    if (const QString missing = MissingWindowServices(); !missing.isEmpty()) {
        QSKIP(qPrintable(missing));
    }
    AccessibilityBus& bus = bus_;
    if (const QString missing = bus.connect(); !missing.isEmpty()) {
        QSKIP(qPrintable(missing));
    }
    // Listening before the program starts: it asks at start which events anyone listens to.
    QVERIFY(bus.registerEvent(QStringLiteral("object:property-change:accessible-name")));
    QVERIFY(bus.connectObjectEvent(QStringLiteral("PropertyChange"), &nameChanges_,
                                   SLOT(take(QDBusMessage))));
    // Qt turns its side of AT-SPI on only while a screen reader runs, or when told to.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    program_ = std::make_unique<ProgramCopy>();
    QVERIFY(program_->isValid());
    const ProgramCopy::Started started = program_->startAndWaitForWindow();
    QVERIFY2(started.window != 0, "the program showed no window");
    const auto application = bus.application(started.process->processId(), 15000);
    QVERIFY2(application.has_value(), "the program did not register with the accessibility bus");
    nodes_ = bus.tree(*application, 2000);
}

void AccessibilityTest::controlHasItsNameAndRole_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("enabled");
    const QString button = QStringLiteral("push button");
    QTest::newRow("开始朗读") << QStringLiteral("开始朗读") << button << true;
    // Nothing is being read when the program starts.
    QTest::newRow("停止朗读") << QStringLiteral("停止朗读") << button << false;
    QTest::newRow("导入外部文本") << QStringLiteral("导入外部文本") << button << true;
    QTest::newRow("导出声音文件") << QStringLiteral("导出声音文件") << button << true;
    QTest::newRow("附加功能") << QStringLiteral("附加功能") << button << true;
    QTest::newRow("关于") << QStringLiteral("关于") << button << true;
    QTest::newRow("朗读速度") << QStringLiteral("朗读速度") << QStringLiteral("slider") << true;
    QTest::newRow("朗读内容") << QStringLiteral("朗读内容") << QStringLiteral("text") << true;
}

void AccessibilityTest::controlHasItsNameAndRole() {
    QFETCH(QString, name);
    QFETCH(QString, role);
    QFETCH(bool, enabled);
    QList<Node> matches;
    for (const Node& node : nodes_) {
        if (node.name == name && node.role == role) {
            matches << node;
        }
    }
    QVERIFY2(matches.size() == 1, qPrintable(QStringLiteral("%1 \"%2\" found %3 times among:\n%4")
                                                 .arg(role, name)
                                                 .arg(matches.size())
                                                 .arg(Describe(nodes_))));
    const Node& control = matches.constFirst();
    QVERIFY(control.has(kShowing));
    QCOMPARE(control.has(kEnabled), enabled);
    QCOMPARE(control.has(kSensitive), enabled);
    QCOMPARE(control.has(kFocusable), true);
}

// A screen reader hears the box's current voice as its name, and what the box is for from its
// label.
void AccessibilityTest::voiceBoxIsLabelled() {
    QList<Node> boxes;
    for (const Node& node : nodes_) {
        if (node.role == QStringLiteral("combo box")) {
            boxes << node;
        }
    }
    QVERIFY2(boxes.size() == 1, qPrintable(Describe(nodes_)));
    const Node& box = boxes.constFirst();
    QVERIFY(box.has(kShowing));
    QVERIFY(box.has(kEnabled));
    QVERIFY(box.has(kFocusable));
    QVERIFY2(!box.name.isEmpty(), "the box shows no voice");
    QCOMPARE(box.labels, QStringList{QStringLiteral("请选择朗读助手：")});
}

void AccessibilityTest::everyFocusableControlHasAName() {
    QVERIFY(!nodes_.isEmpty());
    for (const Node& node : nodes_) {
        if (node.has(kFocusable) && node.has(kShowing)) {
            QVERIFY2(!node.name.trimmed().isEmpty(),
                     qPrintable(QStringLiteral("a %1 without a name").arg(node.role)));
        }
    }
}

// A screen reader moves the speed slider through its Value interface: the program handles it
// like a key press (the position is saved), and the status line, which a screen reader finds by
// its role, announces the new speed with a name change.
void AccessibilityTest::sliderSetByScreenReaderIsHeardOnTheStatusLine() {
    const Node* slider = FindNode(nodes_, QStringLiteral("slider"), QStringLiteral("朗读速度"));
    const Node* statusLine = FindNode(nodes_, QStringLiteral("status bar"));
    QVERIFY2(slider != nullptr, qPrintable(Describe(nodes_)));
    QVERIFY2(statusLine != nullptr, qPrintable(Describe(nodes_)));
    QCOMPARE(statusLine->name, QStringLiteral("点击 开始朗读 即可开始朗读内容"));
    nameChanges_.paths.clear();

    QVERIFY(bus_.setCurrentValue(slider->reference, 10));

    QTRY_VERIFY_WITH_TIMEOUT(nameChanges_.paths.contains(statusLine->reference.path), 10000);
    QCOMPARE(bus_.name(statusLine->reference), QStringLiteral("朗读速度：-15"));
    QFile settings(program_->file(QStringLiteral("De-rur.ini")));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QVERIFY2(settings.readAll().contains("QMT=10"), "the position was not saved");
}

QTEST_GUILESS_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
