// The real program when the sound server fails: the window appears although the server is frozen,
// a press of 开 始 朗 读 that cannot be heard shows a message box, and so does a server that goes
// away mid-text; after either the window takes the next press again, and the text is kept.
#include "RealProgram.h"
#include "support/PrivateSoundServer.h"

#include "app/StartupSequence.h"
#include "files/SavedText.h"
#include "toolkit/IniFile.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace integration;

namespace {

// A visible message box ("信息：") of process `pid`, or 0 when none appeared within `timeout` ms.
// Window names are compared here: xdotool's own pattern does not match Chinese in every locale.
quint64 WaitForMessageBox(qint64 pid, int timeout = 15000) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const QString found =
            Run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                 QString::number(pid), QStringLiteral("--name"), QStringLiteral(".")});
        for (const QString& window : found.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QString name =
                Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window});
            if (name.trimmed() == QStringLiteral("信息：")) {
                return window.toULongLong();
            }
        }
        if (timer.elapsed() >= timeout) {
            return 0;
        }
        QTest::qWait(100);
    }
}

// Answers the message box with its OK button (Enter), and waits until it is gone.
bool Dismiss(qint64 pid, quint64 box) {
    Focus(box);
    PressKey(QStringLiteral("Return"));
    for (int i = 0; i < 100; ++i) {
        if (WaitForMessageBox(pid, 0) == 0) {
            return true;
        }
        QTest::qWait(100);
    }
    return false;
}

QString KeptText(const ProgramCopy& copy) {
    return files::DecodeSavedText(
        toolkit::GetProfileStringWhole(QStringLiteral("LOVE"), QStringLiteral("qmt"), QString(),
                                       copy.file(QStringLiteral("encounter/qmt.ini"))));
}

} // namespace

class SpeechFailureEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void frozenServer_data();
    void frozenServer();
    void serverLostMidText();

private:
    QTemporaryDir dir;
};

void SpeechFailureEndToEndTest::initTestCase() {
    for (const QString& missing : {MissingWindowServices(), MissingSoundServices()}) {
        if (!missing.isEmpty()) {
            QSKIP(qPrintable(missing));
        }
    }
    if (QStandardPaths::findExecutable("pulseaudio").isEmpty()) {
        QSKIP("pulseaudio is not installed");
    }
    QVERIFY(dir.isValid());
}

void SpeechFailureEndToEndTest::frozenServer_data() {
    QTest::addColumn<bool>("stoppedPulseAudio"); // false: a socket that never answers
    QTest::newRow("socket that never answers") << false;
    QTest::newRow("stopped PulseAudio") << true;
}

// With a frozen server start-up warns that the speakers' mixer cannot be opened and the window
// appears; 开 始 朗 读 shows why it cannot read; the window takes the next press again.
void SpeechFailureEndToEndTest::frozenServer() {
    QFETCH(bool, stoppedPulseAudio);
    std::optional<testing::SilentSocket> socket;
    std::optional<testing::PrivateSoundServer> server;
    testing::ServerAddress address;
    if (stoppedPulseAudio) {
        server.emplace(dir.path());
        QVERIFY(server->start(QStringLiteral("stopped")));
        server->freeze(true);
        address.set(server->address());
    } else {
        socket.emplace(dir.filePath(QStringLiteral("silent")));
        QVERIFY(!socket->address().isEmpty());
        address.set(socket->address());
    }
    ProgramCopy copy;
    QVERIFY(copy.isValid());
    QProcess* process = copy.start();
    // The speakers' mixer is the sound server too: start-up says it cannot be opened, then the
    // window shows.
    const quint64 volumeWarning = WaitForMessageBox(process->processId());
    QVERIFY2(volumeWarning != 0, "no volume warning");
    QVERIFY(Dismiss(process->processId(), volumeWarning));
    const quint64 window = WaitForWindow(process->processId());
    // A hang would keep the window away for the sound library's half-minute timeout.
    QVERIFY(window != 0);

    for (int press = 0; press < 2; ++press) {
        Click(window, k朗读);
        const quint64 box = WaitForMessageBox(process->processId());
        QVERIFY2(box != 0, "no message box");
        QVERIFY(Dismiss(process->processId(), box));
    }
    QCOMPARE(KeptText(copy), app::WelcomeText());

    // Nothing waits on the frozen server at the close either.
    QVERIFY(RequestClose(window));
    QVERIFY(process->waitForFinished(30000));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 0);
}

// The server goes away while the window reads: a message box says so, and the next press of
// 开 始 朗 读 is taken (here it finds no server and says so too).
void SpeechFailureEndToEndTest::serverLostMidText() {
    testing::PrivateSoundServer server(dir.path());
    QVERIFY(server.start(QStringLiteral("lost")));
    testing::ServerAddress address;
    address.set(server.address());
    ProgramCopy copy;
    QVERIFY(copy.isValid());
    const auto [process, window] = copy.startAndWaitForWindow();
    QVERIFY(window != 0);

    Click(window, k朗读);
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPlayback(), 15000);
    QCOMPARE(WaitForMessageBox(process->processId(), 0), quint64{0});
    server.kill();
    const quint64 box = WaitForMessageBox(process->processId());
    QVERIFY2(box != 0, "no message box after the server went away");
    QVERIFY(Dismiss(process->processId(), box));
    QCOMPARE(KeptText(copy), app::WelcomeText());

    Click(window, k朗读);
    const quint64 next = WaitForMessageBox(process->processId());
    QVERIFY2(next != 0, "the next press was not taken");
    QVERIFY(Dismiss(process->processId(), next));
    QCOMPARE(process->state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(SpeechFailureEndToEndTest)
#include "SpeechFailureEndToEndTest.moc"
