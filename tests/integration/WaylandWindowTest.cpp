// The program on a Wayland desktop (weston, headless), where windows have no opacity: the window
// shows at once, and the fade steps ask the window system for nothing, so no warning is printed
// for each of them.
#include "RealProgram.h"

#include <QLibraryInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace integration;

namespace {

const QString kSocket = QStringLiteral("lirvane-test");

} // namespace

class WaylandWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void showsAtOnceWithoutOpacityWarnings();

private:
    std::unique_ptr<ProgramCopy> copy_;
    QProcess weston_;
    QProcess program_;
};

void WaylandWindowTest::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty()) {
        QSKIP("weston is not installed");
    }
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                       QStringLiteral("/platforms/libqwayland-generic.so"))) {
        QSKIP("Qt's Wayland plugin is not installed (Debian package qt6-wayland)");
    }
    if (!QFile::exists(qEnvironmentVariable("LIRVANE_BINARY_DIR") +
                       QStringLiteral("/app/lirvane"))) {
        QSKIP("the program is not built");
    }
    copy_ = std::make_unique<ProgramCopy>();
    QVERIFY(copy_->isValid());

    // A compositor of this test's own, its socket in the copy's runtime folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), copy_->file(QStringLiteral("run")));
    weston_.setProcessEnvironment(environment);
    weston_.setProcessChannelMode(QProcess::MergedChannels);
    weston_.start(QStringLiteral("weston"),
                  {QStringLiteral("--backend=headless-backend.so"),
                   QStringLiteral("--socket=") + kSocket, QStringLiteral("--idle-time=0")});
    QVERIFY(weston_.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(copy_->file(QStringLiteral("run/") + kSocket)), 15000);
}

void WaylandWindowTest::cleanupTestCase() {
    for (QProcess* process : {&program_, &weston_}) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
}

void WaylandWindowTest::showsAtOnceWithoutOpacityWarnings() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), copy_->file(QStringLiteral("run")));
    environment.insert(QStringLiteral("HOME"), copy_->file(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       copy_->file(QStringLiteral("home/.config")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), kSocket);
    environment.remove(QStringLiteral("DISPLAY"));
    // The program says when it has drawn its first frame.
    environment.insert(QStringLiteral("LIRVANE_BENCH_FIRST_FRAME"), QStringLiteral("1"));
    program_.setProcessEnvironment(environment);
    program_.setWorkingDirectory(copy_->folder());
    program_.start(copy_->file(QStringLiteral("lirvane")), {});
    QVERIFY(program_.waitForStarted(5000));

    QByteArray output;
    QByteArray errors;
    QTRY_VERIFY_WITH_TIMEOUT((output += program_.readAllStandardOutput()).contains("first frame"),
                             30000);
    // Well past the 1.3 s of a fade-in, which would have warned at its first step.
    QTest::qWait(2000);
    errors += program_.readAllStandardError();

    QCOMPARE(program_.state(), QProcess::Running);
    QVERIFY2(!errors.contains("opacity"), errors.left(2000).constData());
}

QTEST_GUILESS_MAIN(WaylandWindowTest)
#include "WaylandWindowTest.moc"
