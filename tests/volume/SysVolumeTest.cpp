// SysVolume on a fake mixer: which lines OpenLine finds and what it reports, the values SetVolume
// hands to the mixer (and the ones it refuses), CloseLine, and the change events.
#include "volume/SysVolume.h"
#include "fakes/FakeMixer.h"

#include <QSignalSpy>
#include <QTest>

using fakes::FakeMixer;
using Values = std::vector<quint32>;
namespace component = volume::component;

// Registers the vector of channel values as a metatype so that the setVolume table can hold it in
// a column and QFETCH can read it back.
Q_DECLARE_METATYPE(Values)

class SysVolumeTest : public QObject {
    Q_OBJECT

private slots:
    void openLineReportsWhichControlsOpened_data();
    void openLineReportsWhichControlsOpened();
    void refusedTypesLeaveNothingOpen_data();
    void refusedTypesLeaveNothingOpen();
    void acceptedSourceTypesOpenTheirOwnLine();
    void waveOutputIsTheSourceUnderTheSpeakers();
    void waveOutputFailsWithoutSuchSourceUnderTheSpeakers();
    void openingAgainReplacesTheOpenLines();
    void setVolume_data();
    void setVolume();
    void setVolumeWithoutOpenLineFails();
    void setVolumeReportsARefusingMixer();
    void closeLine_data();
    void closeLine();
    void destroyingTheControlClosesItsLines();
    void changesRaiseEventsForTheOpenControlsOnly();
};

// The result column encodes what OpenLine reports: 1 when both the volume and the mute control
// opened, -2 for the volume control alone, -1 for the mute control alone, and 0 when nothing
// opened, whether for lack of a speakers line, of a mixer device, or because opening the device
// fails.
void SysVolumeTest::openLineReportsWhichControlsOpened_data() {
    QTest::addColumn<bool>("speakersLine");
    QTest::addColumn<bool>("volumeControl");
    QTest::addColumn<bool>("muteControl");
    QTest::addColumn<int>("deviceCount");
    QTest::addColumn<bool>("openFails");
    QTest::addColumn<int>("result");

    QTest::newRow("both controls") << true << true << true << 1 << false << 1;
    QTest::newRow("volume only") << true << true << false << 1 << false << -2;
    QTest::newRow("mute only") << true << false << true << 1 << false << -1;
    QTest::newRow("no controls") << true << false << false << 1 << false << 0;
    QTest::newRow("no speakers line") << false << true << true << 1 << false << 0;
    QTest::newRow("no mixer device") << true << true << true << 0 << false << 0;
    QTest::newRow("mixer cannot be opened") << true << true << true << 1 << true << 0;
}

void SysVolumeTest::openLineReportsWhichControlsOpened() {
    QFETCH(bool, speakersLine);
    QFETCH(bool, volumeControl);
    QFETCH(bool, muteControl);
    QFETCH(int, deviceCount);
    QFETCH(bool, openFails);
    QFETCH(int, result);
    FakeMixer mixer;
    // One two-channel line whose type is the speakers or, when the row says otherwise, the
    // headphones, so the search for the speakers finds nothing; the two flags give it a volume and
    // a mute control.
    mixer.AddLine({speakersLine ? component::kSpeakers : component::kHeadphones, 2, volumeControl,
                   muteControl});
    mixer.deviceCount = deviceCount;
    mixer.openFails = openFails;
    volume::SysVolume control(mixer);

    QCOMPARE(control.OpenLine(component::kSpeakers), result);

    // The open state of each control follows from the result code, so the two queries are checked
    // against the same encoding the data table uses.
    QCOMPARE(control.IsVolumeLineOpen(), result == 1 || result == -2);
    QCOMPARE(control.IsMuteLineOpen(), result == 1 || result == -1);
    // Each open control holds its own handle on the mixer device: both open gives 2, one gives 1,
    // none gives 0.
    QCOMPARE(mixer.openedDevices, int(control.IsVolumeLineOpen()) + int(control.IsMuteLineOpen()));
    // Only device 0 is ever asked for.
    for (int index : mixer.openedIndexes)
        QCOMPARE(index, 0);
    // A line without a mute control still takes its volume.
    QCOMPARE(control.SetVolume(32768, 32768), control.IsVolumeLineOpen());
}

// Each row names a type OpenLine refuses to keep; the expected result is 1 exactly when a line of
// that type exists, and 0 when it does not, as for the negative type, which matches no line.
void SysVolumeTest::refusedTypesLeaveNothingOpen_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("lineExists");
    QTest::addColumn<int>("result");

    QTest::newRow("headphones") << int(component::kHeadphones) << true << 1;
    QTest::newRow("PC speaker") << int(component::kPcSpeaker) << true << 1;
    QTest::newRow("PC speaker, no such line") << int(component::kPcSpeaker) << false << 0;
    QTest::newRow("digital") << int(component::kDigital) << true << 1;
    QTest::newRow("auxiliary") << int(component::kAuxiliary) << true << 1;
    QTest::newRow("undefined source") << int(component::kUndefinedSource) << true << 1;
    QTest::newRow("negative") << -4 << false << 0;
}

// The result tells what the first attempt found; nothing stays open.
void SysVolumeTest::refusedTypesLeaveNothingOpen() {
    QFETCH(int, type);
    QFETCH(bool, lineExists);
    QFETCH(int, result);
    FakeMixer mixer;
    // An empty description makes the speakers line, as the other tests rely on, so the mixer
    // always has one; the tested type's line follows only when the row asks for it.
    mixer.AddLine({});
    if (lineExists)
        mixer.AddLine({quint32(type), 2, true, true});
    volume::SysVolume control(mixer);

    QCOMPARE(control.OpenLine(type), result);

    QVERIFY(!control.IsVolumeLineOpen());
    QVERIFY(!control.IsMuteLineOpen());
    QCOMPARE(mixer.openedDevices, 0);
    // With nothing open, SetVolume fails and no value reaches the mixer.
    QVERIFY(!control.SetVolume(100, 100));
    QVERIFY(mixer.setCalls.empty());
}

void SysVolumeTest::acceptedSourceTypesOpenTheirOwnLine() {
    // Each of these source types is taken: its line hangs under the speakers (the last field) and
    // has one channel, so the single set call goes to that line's volume control, not the
    // speakers', and carries only the left value 700.
    for (quint32 type : {component::kLine, component::kMicrophone, component::kSynthesizer,
                         component::kCompactDisc, component::kTelephone, component::kAnalog}) {
        FakeMixer mixer;
        const quint32 speakers = mixer.AddLine({});
        const quint32 line = mixer.AddLine({type, 1, true, true, speakers});
        volume::SysVolume control(mixer);

        QCOMPARE(control.OpenLine(int(type)), 1);
        QVERIFY(control.SetVolume(700, 800));
        QCOMPARE(mixer.setCalls,
                 (std::vector<FakeMixer::SetCall>{{FakeMixer::VolumeId(line), {700}}}));
    }
}

void SysVolumeTest::waveOutputIsTheSourceUnderTheSpeakers() {
    FakeMixer mixer;
    // A wave-output line under another destination comes first, and the speakers' first source
    // cannot be read: neither may be taken.
    const quint32 headphones = mixer.AddLine({component::kHeadphones});
    mixer.AddLine({component::kWaveOut, 2, true, true, headphones});
    const quint32 speakers = mixer.AddLine({});
    mixer.AddLine({component::kWaveOut, 2, true, true, speakers});
    mixer.AddLine({component::kLine, 2, true, true, speakers});
    // The third source under the speakers and the only one with one channel: the set call below
    // carrying a single value shows this is the line opened.
    const quint32 wave = mixer.AddLine({component::kWaveOut, 1, true, true, speakers});
    mixer.unreadableSources = {0};
    volume::SysVolume control(mixer);

    QCOMPARE(control.OpenLine(int(component::kWaveOut)), 1);

    QVERIFY(control.SetVolume(1000, 2000));
    QCOMPARE(mixer.setCalls,
             (std::vector<FakeMixer::SetCall>{{FakeMixer::VolumeId(wave), {1000}}}));
    // A change of that line's mute control raises MuteChanged, so the mute control was opened on
    // the same line.
    QSignalSpy muted(&control, &volume::SysVolume::MuteChanged);
    mixer.Notify(FakeMixer::MuteId(wave));
    QCOMPARE(muted.count(), 1);
}

void SysVolumeTest::waveOutputFailsWithoutSuchSourceUnderTheSpeakers() {
    FakeMixer mixer;
    const quint32 headphones = mixer.AddLine({component::kHeadphones});
    mixer.AddLine({component::kWaveOut, 2, true, true, headphones});
    const quint32 speakers = mixer.AddLine({});
    mixer.AddLine({component::kLine, 2, true, true, speakers});
    volume::SysVolume control(mixer);

    // The first attempt finds the wave-output line elsewhere; the search under the speakers
    // finds none.
    QCOMPARE(control.OpenLine(int(component::kWaveOut)), 0);
    // The failed search leaves no handle open on the device.
    QCOMPARE(mixer.openedDevices, 0);
    QVERIFY(!control.SetVolume(1000, 1000));
}

void SysVolumeTest::openingAgainReplacesTheOpenLines() {
    FakeMixer mixer;
    mixer.AddLine({});
    volume::SysVolume control(mixer);
    QCOMPARE(control.OpenLine(int(component::kSpeakers)), 1);
    QCOMPARE(control.OpenLine(int(component::kSpeakers)), 1);
    // Two handles, not four: the second OpenLine closes the lines the first one opened before
    // opening its own.
    QCOMPARE(mixer.openedDevices, 2);
}

// Left and right are accepted only within 0..65535; the values column is what reaches the mixer,
// one per channel. A mono line takes only left and never looks at right, and more channels repeat
// the left and right pair, so six channels get {1, 2, 1, 2, 1, 2}.
void SysVolumeTest::setVolume_data() {
    QTest::addColumn<int>("channels");
    QTest::addColumn<qint64>("left");
    QTest::addColumn<qint64>("right");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<Values>("values");

    QTest::newRow("stereo, middle")
        << 2 << qint64(32768) << qint64(32768) << true << Values{32768, 32768};
    QTest::newRow("stereo, left and right")
        << 2 << qint64(100) << qint64(65000) << true << Values{100, 65000};
    QTest::newRow("stereo, bounds") << 2 << qint64(0) << qint64(65535) << true << Values{0, 65535};
    QTest::newRow("mono takes left") << 1 << qint64(500) << qint64(900) << true << Values{500};
    QTest::newRow("mono ignores an unused right")
        << 1 << qint64(500) << qint64(-650) << true << Values{500};
    QTest::newRow("surround pairs")
        << 6 << qint64(1) << qint64(2) << true << Values{1, 2, 1, 2, 1, 2};
    QTest::newRow("below the scale") << 2 << qint64(-650) << qint64(-650) << false << Values{};
    QTest::newRow("above the scale") << 2 << qint64(65536) << qint64(65536) << false << Values{};
    // One side out of range refuses the whole call; left alone in range is not enough.
    QTest::newRow("right above the scale")
        << 2 << qint64(100) << qint64(65650) << false << Values{};
    // 0x1'0000'0001 cut to 32 bits would be 1, a valid value; this row expects it to be refused
    // instead.
    QTest::newRow("far beyond 32 bits")
        << 2 << qint64(1) << qint64(0x1'0000'0001) << false << Values{};
    QTest::newRow("mono, left below the scale")
        << 1 << qint64(-1) << qint64(5) << false << Values{};
}

// The speakers line is built with the row's channel count, so the same call is checked on mono,
// stereo and six-channel lines.
void SysVolumeTest::setVolume() {
    QFETCH(int, channels);
    QFETCH(qint64, left);
    QFETCH(qint64, right);
    QFETCH(bool, accepted);
    QFETCH(Values, values);
    FakeMixer mixer;
    const quint32 speakers = mixer.AddLine({component::kSpeakers, channels, true, true});
    // Every channel starts at 40000 so a refused call can be seen to leave the stored values as
    // they were.
    mixer.values[FakeMixer::VolumeId(speakers)] = Values(size_t(channels), 40000);
    volume::SysVolume control(mixer);
    QCOMPARE(control.OpenLine(int(component::kSpeakers)), 1);

    QCOMPARE(control.SetVolume(left, right), accepted);

    if (accepted) {
        QCOMPARE(mixer.setCalls,
                 (std::vector<FakeMixer::SetCall>{{FakeMixer::VolumeId(speakers), values}}));
    } else {
        QVERIFY(mixer.setCalls.empty());
        QCOMPARE(mixer.values[FakeMixer::VolumeId(speakers)], Values(size_t(channels), 40000));
    }
}

void SysVolumeTest::setVolumeWithoutOpenLineFails() {
    FakeMixer mixer;
    mixer.AddLine({});
    volume::SysVolume control(mixer);
    QVERIFY(!control.SetVolume(100, 100));
    // With no mixer device OpenLine reports 0 and SetVolume still has no line to write to.
    mixer.deviceCount = 0;
    QCOMPARE(control.OpenLine(int(component::kSpeakers)), 0);
    QVERIFY(!control.SetVolume(100, 100));
    QVERIFY(mixer.setCalls.empty());
}

void SysVolumeTest::setVolumeReportsARefusingMixer() {
    FakeMixer mixer;
    mixer.AddLine({});
    volume::SysVolume control(mixer);
    QCOMPARE(control.OpenLine(int(component::kSpeakers)), 1);
    // With a line open, a mixer that refuses the values makes SetVolume report false.
    mixer.refuseValues = true;
    QVERIFY(!control.SetVolume(100, 100));
}

// 0 closes the volume control's line, 1 the mute control's, and any other value, negative or
// large, closes both.
void SysVolumeTest::closeLine_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("volumeOpen");
    QTest::addColumn<bool>("muteOpen");

    QTest::newRow("0: the volume line") << 0 << false << true;
    QTest::newRow("1: the mute line") << 1 << true << false;
    QTest::newRow("2: both") << 2 << false << false;
    QTest::newRow("-1: both") << -1 << false << false;
    QTest::newRow("7: both") << 7 << false << false;
}

void SysVolumeTest::closeLine() {
    QFETCH(int, which);
    QFETCH(bool, volumeOpen);
    QFETCH(bool, muteOpen);
    FakeMixer mixer;
    mixer.AddLine({});
    volume::SysVolume control(mixer);
    QCOMPARE(control.OpenLine(int(component::kSpeakers)), 1);

    // CloseLine answers 1 whatever it closes.
    QCOMPARE(control.CloseLine(which), 1);

    QCOMPARE(control.IsVolumeLineOpen(), volumeOpen);
    QCOMPARE(control.IsMuteLineOpen(), muteOpen);
    QCOMPARE(mixer.openedDevices, int(volumeOpen) + int(muteOpen));
    // SetVolume works only while the volume line is open; a lone mute line is not enough.
    QCOMPARE(control.SetVolume(32768, 32768), volumeOpen);
    // Closing again does nothing and still answers 1.
    QCOMPARE(control.CloseLine(which), 1);
    QCOMPARE(mixer.openedDevices, int(volumeOpen) + int(muteOpen));
}

void SysVolumeTest::destroyingTheControlClosesItsLines() {
    FakeMixer mixer;
    mixer.AddLine({});
    {
        volume::SysVolume control(mixer);
        QCOMPARE(control.OpenLine(int(component::kSpeakers)), 1);
        // Both controls hold a handle; leaving the scope must release both.
        QCOMPARE(mixer.openedDevices, 2);
    }
    QCOMPARE(mixer.openedDevices, 0);
}

void SysVolumeTest::changesRaiseEventsForTheOpenControlsOnly() {
    FakeMixer mixer;
    const quint32 speakers = mixer.AddLine({});
    // A second line under the speakers, whose controls are never opened.
    const quint32 line = mixer.AddLine({component::kLine, 2, true, true, speakers});
    volume::SysVolume control(mixer);
    QSignalSpy volumeChanged(&control, &volume::SysVolume::VolumeChanged);
    QSignalSpy muteChanged(&control, &volume::SysVolume::MuteChanged);

    // Nothing open: nothing raised.
    mixer.Notify(FakeMixer::VolumeId(speakers));
    QCOMPARE(control.OpenLine(int(component::kSpeakers)), 1);

    // One event per change, though two handles are open on the mixer.
    mixer.Notify(FakeMixer::VolumeId(speakers));
    QCOMPARE(volumeChanged.count(), 1);
    QCOMPARE(muteChanged.count(), 0);
    mixer.Notify(FakeMixer::MuteId(speakers));
    QCOMPARE(volumeChanged.count(), 1);
    QCOMPARE(muteChanged.count(), 1);

    // Controls of other lines are none of its business.
    mixer.Notify(FakeMixer::VolumeId(line));
    mixer.Notify(FakeMixer::MuteId(line));
    // An id that belongs to no line of the mixer.
    mixer.Notify(12345);
    QCOMPARE(volumeChanged.count(), 1);
    QCOMPARE(muteChanged.count(), 1);

    // A closed control raises nothing; the other one still does.
    control.CloseLine(volume::kCloseVolumeLine);
    mixer.Notify(FakeMixer::VolumeId(speakers));
    mixer.Notify(FakeMixer::MuteId(speakers));
    QCOMPARE(volumeChanged.count(), 1);
    QCOMPARE(muteChanged.count(), 2);
    control.CloseLine(volume::kCloseMuteLine);
    mixer.Notify(FakeMixer::MuteId(speakers));
    QCOMPARE(muteChanged.count(), 2);
}

QTEST_MAIN(SysVolumeTest)
#include "SysVolumeTest.moc"
