// The real program's notification-area icon in a real XEmbed system tray (trayer): embedded at
// start-up, embedded again when the tray host restarts, gone when the window closes; and a program
// started without any tray host that runs on quietly.
//
// The test runs on an X server of its own, so that its tray host and the welcome balloons touch no
// other test's screen.
#include "RealProgram.h"

#include <QStandardPaths>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

using namespace integration;

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// The process that created `window`, from its _NET_WM_PID; 0 when it has none.
qint64 WindowPid(Display* display, Window window) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    qint64 pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &remaining, &data) == Success &&
        data != nullptr) {
        if (type == XA_CARDINAL && format == 32 && count == 1)
            pid = qint64(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

QList<Window> Children(Display* display, Window window) {
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    QList<Window> list;
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count; ++i)
            list << children[i];
        if (children != nullptr)
            XFree(children);
    }
    return list;
}

bool IsShown(Display* display, Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

// Windows of `pid` shown inside a top-level window of another program: the icons that a tray
// host has embedded.
QList<Window> EmbeddedWindows(Display* display, qint64 pid) {
    XSync(display, False);
    QList<Window> found;
    for (Window topLevel : Children(display, DefaultRootWindow(display))) {
        if (WindowPid(display, topLevel) == pid)
            continue;
        QList<Window> pending = Children(display, topLevel);
        while (!pending.isEmpty()) {
            const Window window = pending.takeFirst();
            if (WindowPid(display, window) == pid && IsShown(display, window))
                found << window;
            pending << Children(display, window);
        }
    }
    return found;
}

bool TrayHostRuns(Display* display) {
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, name.constData(), False)) != None;
}

} // namespace

class TrayIconTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void iconFollowsTheTrayHostAndTheWindow();
    void withoutTrayHostTheProgramRunsQuietly();

private:
    void StartTrayHost();
    void StopTrayHost();

    QProcess xServer_;
    std::unique_ptr<Display, DisplayCloser> display_;
    std::unique_ptr<QProcess> trayHost_;
};

void TrayIconTest::initTestCase() {
    for (const char* command : {"Xvfb", "trayer"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(command)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(command)));
    }
    // Xvfb picks a free display and writes its number once it takes connections.
    xServer_.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp")});
    QVERIFY(xServer_.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(xServer_.canReadLine(), 20000);
    const int number = xServer_.readLine().trimmed().toInt();
    qputenv("DISPLAY", ":" + QByteArray::number(number));
    const QString missing = MissingWindowServices();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    display_.reset(XOpenDisplay(nullptr));
    QVERIFY(display_ != nullptr);
}

void TrayIconTest::cleanupTestCase() {
    display_.reset();
    xServer_.terminate();
    xServer_.waitForFinished(5000);
}

void TrayIconTest::init() {
    QVERIFY(!TrayHostRuns(display_.get()));
}

void TrayIconTest::cleanup() {
    StopTrayHost();
}

void TrayIconTest::StartTrayHost() {
    trayHost_ = std::make_unique<QProcess>();
    trayHost_->setProcessChannelMode(QProcess::ForwardedChannels);
    trayHost_->start(QStringLiteral("trayer"),
                     {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                      QStringLiteral("right"), QStringLiteral("--widthtype"),
                      QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("24")});
    QVERIFY(trayHost_->waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(TrayHostRuns(display_.get()), 10000);
}

void TrayIconTest::StopTrayHost() {
    if (!trayHost_)
        return;
    trayHost_->kill();
    trayHost_->waitForFinished(5000);
    trayHost_.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!TrayHostRuns(display_.get()), 10000);
}

void TrayIconTest::iconFollowsTheTrayHostAndTheWindow() {
    StartTrayHost();
    ProgramCopy copy;
    QVERIFY(copy.isValid());
    const ProgramCopy::Started started = copy.startAndWaitForWindow();
    QVERIFY(started.window != 0);
    const qint64 pid = started.process->processId();

    // Embedded at start-up, exactly once.
    QTRY_COMPARE_WITH_TIMEOUT(EmbeddedWindows(display_.get(), pid).size(), 1, 10000);

    // The tray host goes away and comes back: the icon is embedded in the new one.
    StopTrayHost();
    QCOMPARE(EmbeddedWindows(display_.get(), pid).size(), 0);
    StartTrayHost();
    QTRY_COMPARE_WITH_TIMEOUT(EmbeddedWindows(display_.get(), pid).size(), 1, 10000);

    // Closing the window ends the program, and the icon goes with it.
    QVERIFY(RequestClose(started.window));
    QVERIFY(started.process->waitForFinished(15000));
    QCOMPARE(started.process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(started.process->exitCode(), 0);
    QCOMPARE(EmbeddedWindows(display_.get(), pid).size(), 0);
    QCOMPARE(trayHost_->state(), QProcess::Running);
}

void TrayIconTest::withoutTrayHostTheProgramRunsQuietly() {
    ProgramCopy copy;
    QVERIFY(copy.isValid());
    QProcess* program = copy.start(QProcess::SeparateChannels);
    QVERIFY(program->state() == QProcess::Running);
    const quint64 window = WaitForWindow(program->processId());
    QVERIFY(window != 0);

    // A tray host that starts later gets the icon.
    StartTrayHost();
    QTRY_COMPARE_WITH_TIMEOUT(EmbeddedWindows(display_.get(), program->processId()).size(), 1,
                              10000);

    QVERIFY(RequestClose(window));
    QVERIFY(program->waitForFinished(15000));
    QCOMPARE(program->exitCode(), 0);
    const QString errors = QString::fromLocal8Bit(program->readAllStandardError());
    QVERIFY2(!errors.contains(QStringLiteral("tray"), Qt::CaseInsensitive), qPrintable(errors));
}

QTEST_MAIN(TrayIconTest)
#include "TrayIconTest.moc"
