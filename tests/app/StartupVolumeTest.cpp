// The start-up volume step: the saved level from the settings file on the speakers line, a
// missing or impossible level leaving the speakers alone, and the warning when the mixer cannot
// be opened.
#include "AppFixture.h"

#include "app/StartupVolume.h"
#include "toolkit/IniFile.h"
#include "volume/SysVolume.h"

#include <QFile>
#include <QTest>

using fakes::FakeMixer;
using testing::AppFixture;
using Values = std::vector<quint32>;

namespace {

const QString kNoFile = QStringLiteral("<no file>");

// Writes the settings file; kNoFile leaves it out.
void WriteSettings(const QString& path, const QString& content) {
    if (content == kNoFile)
        return;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content.toUtf8());
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

} // namespace

// Registers the value list so it can serve as a QTest data column.
Q_DECLARE_METATYPE(Values)

class StartupVolumeTest : public QObject {
    Q_OBJECT

private slots:
    void volumeForLevel();
    void savedLevelSetsTheSpeakers_data();
    void savedLevelSetsTheSpeakers();
    void mixerOutcomes_data();
    void mixerOutcomes();
    void startupWarnsAndGoesOnWithoutMixer();
    void startupAppliesTheSavedLevel();
};

void StartupVolumeTest::volumeForLevel() {
    // Levels map to (level - 1) * 650: 1 gives 0, 51 gives 50 * 650 = 32500, 101 gives 65000, and
    // 0 gives -650 with no clamping.
    QCOMPARE(app::VolumeForLevel(1), qint64(0));
    QCOMPARE(app::VolumeForLevel(51), qint64(32500));
    QCOMPARE(app::VolumeForLevel(101), qint64(65000));
    QCOMPARE(app::VolumeForLevel(0), qint64(-650));
    // No overflow at the ends of the int range.
    QCOMPARE(app::VolumeForLevel(std::numeric_limits<int>::max()),
             (qint64(std::numeric_limits<int>::max()) - 1) * 650);
    QCOMPARE(app::VolumeForLevel(std::numeric_limits<int>::min()),
             (qint64(std::numeric_limits<int>::min()) - 1) * 650);
}

void StartupVolumeTest::savedLevelSetsTheSpeakers_data() {
    QTest::addColumn<QString>("settings");
    QTest::addColumn<Values>("values"); // empty: the speakers are left alone

    // Builds a settings file that already holds a speed entry, plus a [Sound] section whose size
    // is the given text.
    const auto size = [](const char* value) {
        return QStringLiteral("[QMT]\r\nQMT=30\r\n[Sound]\r\nsize=") + QString::fromUtf8(value) +
               QStringLiteral("\r\n");
    };
    QTest::newRow("no settings file") << kNoFile << Values{};
    QTest::newRow("no size key") << QStringLiteral("[QMT]\r\nQMT=30\r\n") << Values{};
    QTest::newRow("empty size") << size("") << Values{};
    // Accepted levels run from 1 to 101 and give both speaker channels the same value; surrounding
    // blanks are ignored.
    QTest::newRow("1") << size("1") << Values{0, 0};
    QTest::newRow("51") << size("51") << Values{32500, 32500};
    QTest::newRow("101") << size("101") << Values{65000, 65000};
    QTest::newRow("blanks") << size(" 51 ") << Values{32500, 32500};
    // 0, 102, negatives, text and values beyond int leave the speakers alone, as does a missing
    // file, key or value.
    QTest::newRow("0") << size("0") << Values{};
    QTest::newRow("102") << size("102") << Values{};
    QTest::newRow("negative") << size("-20") << Values{};
    QTest::newRow("not a number") << size("loud") << Values{};
    QTest::newRow("beyond int") << size("99999999999") << Values{};
}

void StartupVolumeTest::savedLevelSetsTheSpeakers() {
    QFETCH(QString, settings);
    QFETCH(Values, values);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("De-rur.ini"));
    WriteSettings(path, settings);
    const QByteArray before = Contents(path);
    FakeMixer mixer;
    const quint32 speakers = mixer.AddLine({});
    mixer.AddLine({volume::component::kWaveOut, 2, true, true, speakers});
    fakes::ScriptedDialogs dialogs;
    volume::SysVolume control(mixer);

    app::ApplyStartupVolume(control, path, dialogs);

    if (values.empty()) {
        QVERIFY(mixer.setCalls.empty());
    } else {
        // Exactly one set, on the speakers' volume control (id 11), with one value per channel.
        QCOMPARE(mixer.setCalls,
                 (std::vector<FakeMixer::SetCall>{{FakeMixer::VolumeId(speakers), values}}));
    }
    QCOMPARE(mixer.openedDevices, 0); // both lines closed again
    QVERIFY(dialogs.messages.isEmpty());
    QCOMPARE(Contents(path), before); // the key is never written
}

void StartupVolumeTest::mixerOutcomes_data() {
    QTest::addColumn<int>("deviceCount");
    QTest::addColumn<bool>("openFails");
    QTest::addColumn<bool>("volumeControl");
    QTest::addColumn<bool>("muteControl");
    QTest::addColumn<bool>("warning");
    QTest::addColumn<bool>("volumeSet");

    // A warning appears when the mixer cannot be opened, when there is no device, or when the
    // speakers line has neither control; a volume control alone is set with no warning, and a mute
    // control alone is neither set nor warned about.
    QTest::newRow("mixer cannot be opened") << 1 << true << true << true << true << false;
    QTest::newRow("no mixer device") << 0 << false << true << true << true << false;
    QTest::newRow("speakers without controls") << 1 << false << false << false << true << false;
    QTest::newRow("volume control only") << 1 << false << true << false << false << true;
    QTest::newRow("mute control only") << 1 << false << false << true << false << false;
}

void StartupVolumeTest::mixerOutcomes() {
    QFETCH(int, deviceCount);
    QFETCH(bool, openFails);
    QFETCH(bool, volumeControl);
    QFETCH(bool, muteControl);
    QFETCH(bool, warning);
    QFETCH(bool, volumeSet);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("De-rur.ini"));
    // Level 51 is valid, so whether a set happens depends on the mixer row alone.
    WriteSettings(path, QStringLiteral("[Sound]\r\nsize=51\r\n"));
    FakeMixer mixer;
    mixer.AddLine({volume::component::kSpeakers, 2, volumeControl, muteControl});
    // deviceCount 0 makes Open refuse index 0 just as openFails does.
    mixer.deviceCount = deviceCount;
    mixer.openFails = openFails;
    fakes::ScriptedDialogs dialogs;
    volume::SysVolume control(mixer);

    app::ApplyStartupVolume(control, path, dialogs);

    using Message = fakes::ScriptedDialogs::Message;
    QList<Message> expected;
    if (warning)
        expected << Message{QStringLiteral("系统音量打开失败!,您可能听不到声音!"),
                            QStringLiteral("信息："), true};
    QCOMPARE(dialogs.messages, expected);
    QCOMPARE(mixer.setCalls.size(), volumeSet ? size_t(1) : size_t(0));
    QCOMPARE(mixer.openedDevices, 0);
}

// The warning comes last, and everything before it is in place.
void StartupVolumeTest::startupWarnsAndGoesOnWithoutMixer() {
    AppFixture fixture;
    fixture.mixer.openFails = true;
    QVERIFY(toolkit::WriteProfileString(QStringLiteral("QMT"), QStringLiteral("QMT"),
                                        QStringLiteral("12"), fixture.SpeedFile()));
    app::MainWindow& window = fixture.MakeWindow();
    const testing::FormComponents& form = fixture.form;
    int speedAtWarning = -1;
    QString textAtWarning;
    // Runs when the message is raised, capturing the slider and 文本 at that moment.
    fixture.dialogs.onMessage = [&] {
        speedAtWarning = form.速度->position();
        textAtWarning = form.文本->content();
    };

    QCOMPARE(window.Load(), app::LoadResult::Shown);

    QCOMPARE(fixture.dialogs.messages.size(), 1);
    QCOMPARE(fixture.dialogs.messages[0].text, app::kVolumeWarning);
    QVERIFY(fixture.dialogs.messages[0].warning);
    // The saved 12 is already restored and the welcome text already in place when the warning
    // comes, so the volume step runs after both.
    QCOMPARE(speedAtWarning, 12);
    QVERIFY(!textAtWarning.isEmpty());
    QVERIFY(window.isVisible());
}

void StartupVolumeTest::startupAppliesTheSavedLevel() {
    AppFixture fixture;
    // The volume level goes into the same file as the speed, under kVolumeSection and kVolumeKey.
    QVERIFY(toolkit::WriteProfileString(app::kVolumeSection, app::kVolumeKey, QStringLiteral("51"),
                                        fixture.SpeedFile()));
    app::MainWindow& window = fixture.MakeWindow();

    QCOMPARE(window.Load(), app::LoadResult::Shown);

    // The fixture's speakers line gets 32500 on both channels, and the device is closed again
    // afterwards.
    QCOMPARE(fixture.mixer.setCalls,
             (std::vector<FakeMixer::SetCall>{
                 {FakeMixer::VolumeId(fixture.speakers), Values{32500, 32500}}}));
    QCOMPARE(fixture.mixer.openedDevices, 0);
    QVERIFY(fixture.dialogs.messages.isEmpty());
}

QTEST_MAIN(StartupVolumeTest)
#include "StartupVolumeTest.moc"
