// SysVolume on the ALSA back-end, against the test run's PulseAudio server through ALSA's pulse
// plugin, on a null sink of the test's own: what SetVolume sets is what pactl reads, and changes
// made with pactl raise the control's events.
#include "support/NullSink.h"
#include "volume/SysVolume.h"
#include "volume/alsa/AlsaMixer.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>

using support::NullSink;

namespace {

// The sink's raw volume for a value on the control's scale: 0..65535 onto 0..65536.
long SinkVolume(qint64 value) {
    // Worked example: 32768 becomes 32768.5000 on the sink's scale, which lround rounds up to
    // 32769; 65535 becomes exactly 65536.
    return std::lround(double(value) * 65536.0 / 65535.0);
}

// Allows one step of difference for rounding along the way through the plugin and the server.
bool Near(long actual, long expected) {
    return std::abs(actual - expected) <= 1;
}

} // namespace

// A single sink and a single mixer are shared by every test; init resets the sink before each
// test.
class AlsaMixerPulseTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void speakersLineHasBothControls();
    void setVolumeIsSeenByTheServer_data();
    void setVolumeIsSeenByTheServer();
    void valuesOutOfBoundsLeaveTheSinkAlone();
    void volumeChangedElsewhereRaisesVolumeChanged();
    void muteToggledElsewhereRaisesMuteChanged();
    void wrongDeviceOpensNothing();

private:
    std::unique_ptr<NullSink> sink_;
    std::unique_ptr<volume::AlsaMixer> mixer_;
};

void AlsaMixerPulseTest::initTestCase() {
    // An empty text means an own sink can be made; any other text is the reason given for
    // skipping.
    const QString missing = support::MissingOwnSink();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    sink_ = std::make_unique<NullSink>(QStringLiteral("lirvane_mixer_"));
    QVERIFY(sink_->isValid());
    // ALSA's "pulse" control device with the sink as its argument.
    mixer_ = std::make_unique<volume::AlsaMixer>(
        QStringList{QStringLiteral("pulse:DEVICE=") + sink_->name()});
    // If Open(0) fails, the pulse plugin is taken to be missing and the whole test case is
    // skipped.
    if (!mixer_->Open(0))
        QSKIP("ALSA's pulse plugin is not installed (libasound2-plugins)");
}

void AlsaMixerPulseTest::cleanupTestCase() {
    // The mixer is reset before the sink, so the control device is closed before the sink it names
    // is removed.
    mixer_.reset();
    sink_.reset();
}

// Each test starts at 20000 on both channels and unmuted, so any change a test waits for is a real
// change rather than state left by the previous test.
void AlsaMixerPulseTest::init() {
    QVERIFY(sink_->SetVolumes(20000, 20000));
    QVERIFY(sink_->SetMuted(false));
}

void AlsaMixerPulseTest::speakersLineHasBothControls() {
    volume::SysVolume control(*mixer_);
    QCOMPARE(control.OpenLine(int(volume::component::kSpeakers)), volume::kBothLinesOpen);
    // The sound server has no wave-output element under its master.
    QCOMPARE(control.OpenLine(int(volume::component::kWaveOut)), volume::kNoLineOpen);
}

void AlsaMixerPulseTest::setVolumeIsSeenByTheServer_data() {
    QTest::addColumn<qint64>("left");
    QTest::addColumn<qint64>("right");

    QTest::newRow("half") << qint64(32768) << qint64(32768);
    QTest::newRow("left and right apart") << qint64(16384) << qint64(49152);
    QTest::newRow("silent") << qint64(0) << qint64(0);
    QTest::newRow("full") << qint64(65535) << qint64(65535);
    // 32500 maps to 32500.496, which rounds down to 32500, unlike 32768 in the half row, which
    // rounds up.
    QTest::newRow("level 51") << qint64(32500) << qint64(32500);
}

void AlsaMixerPulseTest::setVolumeIsSeenByTheServer() {
    QFETCH(qint64, left);
    QFETCH(qint64, right);
    volume::SysVolume control(*mixer_);
    QCOMPARE(control.OpenLine(int(volume::component::kSpeakers)), volume::kBothLinesOpen);

    QVERIFY(control.SetVolume(left, right));

    const std::vector<long> volumes = sink_->Volumes();
    QCOMPARE(volumes.size(), size_t(2));
    QVERIFY2(Near(volumes[0], SinkVolume(left)), qPrintable(QString::number(volumes[0])));
    QVERIFY2(Near(volumes[1], SinkVolume(right)), qPrintable(QString::number(volumes[1])));
}

void AlsaMixerPulseTest::valuesOutOfBoundsLeaveTheSinkAlone() {
    // Two uneven values are set first, so a write of any kind, on either channel, would show.
    QVERIFY(sink_->SetVolumes(12345, 23456));
    volume::SysVolume control(*mixer_);
    QCOMPARE(control.OpenLine(int(volume::component::kSpeakers)), volume::kBothLinesOpen);

    // In the third call only the right value is out of range, yet the call must fail as a whole
    // and leave the valid left value unwritten as well.
    QVERIFY(!control.SetVolume(-650, -650));
    QVERIFY(!control.SetVolume(65536, 65536));
    QVERIFY(!control.SetVolume(100, 70000));

    // The comparison is exact because nothing may have been written.
    QCOMPARE(sink_->Volumes(), (std::vector<long>{12345, 23456}));
}

void AlsaMixerPulseTest::volumeChangedElsewhereRaisesVolumeChanged() {
    volume::SysVolume control(*mixer_);
    QCOMPARE(control.OpenLine(int(volume::component::kSpeakers)), volume::kBothLinesOpen);
    QSignalSpy volumeChanged(&control, &volume::SysVolume::VolumeChanged);
    QSignalSpy muteChanged(&control, &volume::SysVolume::MuteChanged);

    QVERIFY(sink_->SetVolumes(30000, 31000));

    // wait runs an event loop until the signal is emitted, or returns false after 10 seconds.
    QVERIFY(volumeChanged.wait(10000));
    // A change of volume alone must not raise MuteChanged.
    QCOMPARE(muteChanged.count(), 0);
}

void AlsaMixerPulseTest::muteToggledElsewhereRaisesMuteChanged() {
    volume::SysVolume control(*mixer_);
    QCOMPARE(control.OpenLine(int(volume::component::kSpeakers)), volume::kBothLinesOpen);
    QSignalSpy volumeChanged(&control, &volume::SysVolume::VolumeChanged);
    QSignalSpy muteChanged(&control, &volume::SysVolume::MuteChanged);

    QVERIFY(sink_->SetMuted(true));
    QVERIFY(muteChanged.wait(10000));
    QVERIFY(sink_->SetMuted(false));
    // Two toggles must give two MuteChanged signals; QTRY keeps processing events while it polls
    // the count.
    QTRY_COMPARE_WITH_TIMEOUT(muteChanged.count(), 2, 10000);
    QCOMPARE(volumeChanged.count(), 0);
}

void AlsaMixerPulseTest::wrongDeviceOpensNothing() {
    // With an unknown device name, OpenLine reports no line and SetVolume fails instead of acting
    // on nothing.
    volume::AlsaMixer mixer({QStringLiteral("no_such_mixer_device")});
    volume::SysVolume control(mixer);
    QCOMPARE(control.OpenLine(int(volume::component::kSpeakers)), volume::kNoLineOpen);
    QVERIFY(!control.SetVolume(32768, 32768));
}

QTEST_MAIN(AlsaMixerPulseTest)
#include "AlsaMixerPulseTest.moc"
