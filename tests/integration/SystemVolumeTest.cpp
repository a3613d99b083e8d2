// The real program's start-up volume on a real PulseAudio server: the saved level reaches the
// speakers through ALSA's pulse plugin, and without a usable level the speakers keep their volume
// exactly. The test runs its own sound server, whose default sink is the program's speakers (the
// pulse plugin's default control device follows the server's default sink).
#include "RealProgram.h"
#include "support/NullSink.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace integration;
using support::NullSink;

class SystemVolumeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startupVolume_data();
    void startupVolume();

private:
    QTemporaryDir serverFolder_;
    QProcess server_;
};

void SystemVolumeTest::initTestCase() {
    QString missing = MissingWindowServices();
    if (missing.isEmpty())
        missing = support::MissingOwnSink();
    if (missing.isEmpty() && QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
        missing = QStringLiteral("pulseaudio is not installed");
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));

    // A sound server with nothing loaded but its socket; the tests load their sinks.
    const QString socket = serverFolder_.filePath(QStringLiteral("native"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), serverFolder_.path());
    environment.insert(QStringLiteral("HOME"), serverFolder_.path());
    // Off the session bus: a PulseAudio server there takes names that only one server may hold.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    server_.setProcessEnvironment(environment);
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_.start(
        QStringLiteral("pulseaudio"),
        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
         QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
         QStringLiteral("--system=no"), QStringLiteral("--disallow-exit"),
         QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket});
    QVERIFY(server_.waitForStarted(5000));
    qputenv("PULSE_SERVER", QByteArray("unix:") + socket.toUtf8());
    QTRY_VERIFY_WITH_TIMEOUT(support::Pactl({QStringLiteral("info")}), 20000);
}

void SystemVolumeTest::cleanupTestCase() {
    server_.terminate();
    server_.waitForFinished(5000);
}

void SystemVolumeTest::startupVolume_data() {
    QTest::addColumn<QByteArray>("settings"); // "-": no settings file
    QTest::addColumn<long>("volume");         // -1: left as it was

    QTest::newRow("no settings file") << QByteArray("-") << -1L;
    QTest::newRow("no size key") << QByteArray("[QMT]\r\nQMT=30\r\n") << -1L;
    QTest::newRow("size 0") << QByteArray("[Sound]\r\nsize=0\r\n") << -1L;
    QTest::newRow("size 102") << QByteArray("[Sound]\r\nsize=102\r\n") << -1L;
    // (51 - 1) × 650 = 32500 of 65535, on the sink's scale of 65536.
    QTest::newRow("size 51") << QByteArray("[Sound]\r\nsize=51\r\n") << 32500L;
    QTest::newRow("size 1") << QByteArray("[QMT]\r\nQMT=30\r\n[Sound]\r\nsize=1\r\n") << 0L;
}

void SystemVolumeTest::startupVolume() {
    QFETCH(QByteArray, settings);
    QFETCH(long, volume);
    NullSink sink(QStringLiteral("lirvane_startup_volume_"));
    QVERIFY(sink.isValid());
    QVERIFY(support::Pactl({QStringLiteral("set-default-sink"), sink.name()}));
    QVERIFY(sink.SetVolumes(12345, 23456));
    ProgramCopy copy;
    QVERIFY(copy.isValid());
    if (settings != "-") {
        QFile file(copy.file(QStringLiteral("De-rur.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(settings);
    }

    // The volume step runs before the window is first shown.
    const ProgramCopy::Started started = copy.startAndWaitForWindow();
    QVERIFY(started.window != 0);

    const std::vector<long> volumes = sink.Volumes();
    if (volume < 0) {
        QCOMPARE(volumes, (std::vector<long>{12345, 23456}));
    } else {
        const long expected = std::lround(double(volume) * 65536.0 / 65535.0);
        QCOMPARE(volumes.size(), size_t(2));
        QVERIFY2(std::abs(volumes[0] - expected) <= 1 && std::abs(volumes[1] - expected) <= 1,
                 qPrintable(QStringLiteral("%1 %2").arg(volumes[0]).arg(volumes[1])));
    }
}

QTEST_MAIN(SystemVolumeTest)
#include "SystemVolumeTest.moc"
