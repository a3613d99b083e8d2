// The reading-speed slider: rate curve, caption, the stored position and its restore at start-up.
#include "reading/Speed.h"
#include "ReadingForm.h"
#include "fakes/FakeSpeechService.h"
#include "reading/Captions.h"
#include "speech/TextToSpeech.h"
#include "toolkit/Components.h"
#include "toolkit/IniFile.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <climits>

namespace {

// The rate for each slider position as the curve defines it: {first, last, rate}.
struct RateRange {
    // Inclusive bounds: every slider position from first through last, both ends included, maps to
    // rate.
    int first;
    int last;
    int rate;
};
// The ranges are contiguous from 0 to 51, a little beyond the form's slider range of 1..50. Steps
// are two positions wide below the centre block 24..27 and three wide above it. So the slow side
// reaches -10 by position 5, while the fast side tops out at 8 on 49..51.
constexpr RateRange kRateRanges[] = {
    {0, 5, -10},  {6, 7, -9},   {8, 9, -8},   {10, 11, -7}, {12, 13, -6},
    {14, 15, -5}, {16, 17, -4}, {18, 19, -3}, {20, 21, -2}, {22, 23, -1},
    {24, 27, 0},  {28, 30, 1},  {31, 33, 2},  {34, 36, 3},  {37, 39, 4},
    {40, 42, 5},  {43, 45, 6},  {46, 48, 7},  {49, 51, 8},
};

// Each test sets this rate before moving the slider. The expected rateCalls then read {5, rate},
// which proves a second SetRate happened even for positions 40..42, whose rate is also 5.
constexpr int kRateBefore = 5; // the engine's rate before each move

} // namespace

class SpeedTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void speedChanged_data();
    void speedChanged();
    void dragToTheLeftStopsAtTheSlowestRate();
    void slowestPositionsAreTheSlowestSpeed_data();
    void slowestPositionsAreTheSlowestSpeed();

    void restoreSpeed_data();
    void restoreSpeed();
    void parseProfileInteger_data();
    void parseProfileInteger();

private:
    // init recreates this before each test function and each data row, so every run starts with a
    // settings file that does not exist yet.
    std::unique_ptr<QTemporaryDir> dir_;
    QString settingsFile_;
};

void SpeedTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    settingsFile_ = dir_->filePath(QStringLiteral("De-rur.ini"));
}

// One row per position in the table, 0..51. The caption shows the offset from the centre 25:
// position 30 gives 朗读速度：5 with rate 1, and position 18 gives 朗读速度：-7 with rate -3. Position 25
// shows the normal-speed wording instead of an offset of 0.
void SpeedTest::speedChanged_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("rate"); // passed to SetRate
    QTest::addColumn<QString>("caption");

    for (const RateRange& range : kRateRanges) {
        for (int position = range.first; position <= range.last; ++position) {
            const QString caption = position == 25
                                        ? QStringLiteral("朗读速度：正常速度")
                                        : QStringLiteral("朗读速度：%1").arg(position - 25);
            QTest::addRow("position %d", position) << position << range.rate << caption;
        }
    }
}

void SpeedTest::speedChanged() {
    QFETCH(int, position);
    QFETCH(int, rate);
    QFETCH(QString, caption);
    fakes::FakeSpeechService service;
    speech::ETextToSpeech speech(service);
    speech.Create();
    QVERIFY(speech.SetRate(kRateBefore));
    testing::ReadingForm form;
    form.速度.setPosition(position);
    form.标签1.setCaption(reading::kReadyCaption);

    // A single call must do four things, each checked below: set the engine's rate, write the
    // caption and store the position. It must also agree with RateForPosition.
    reading::SpeedChanged(form.速度, form.标签1, speech, settingsFile_);

    // The exact list proves one SetRate per move: no repeated call and none skipped.
    QCOMPARE(service.voice()->rateCalls, (std::vector<int>{kRateBefore, rate}));
    QCOMPARE(service.voice()->rate(), rate);
    QCOMPARE(reading::RateForPosition(position), rate);
    QCOMPARE(form.标签1.caption(), caption);
    // The position is stored as its decimal text, so a later RestoreSpeed can read it back.
    QCOMPARE(toolkit::GetProfileString(reading::kSpeedSection, reading::kSpeedKey, QString(),
                                       settingsFile_),
             QString::number(position));
}

// Thirty Left presses from the form's starting position 25 would go past the minimum. The slider
// stops at 1, which lies in the 0..5 range, so the rate is -10 and the caption offset is 1 - 25 =
// -24. The stored value is 1.
void SpeedTest::dragToTheLeftStopsAtTheSlowestRate() {
    fakes::FakeSpeechService service;
    speech::ETextToSpeech speech(service);
    speech.Create();
    testing::ReadingForm form;
    QObject::connect(&form.速度, &toolkit::SliderBar::positionChanged,
                     [&] { reading::SpeedChanged(form.速度, form.标签1, speech, settingsFile_); });

    for (int step = 0; step < 30; ++step)
        QTest::keyClick(&form.速度, Qt::Key_Left);

    QCOMPARE(form.速度.position(), 1);
    QCOMPARE(service.voice()->rate(), -10);
    QCOMPARE(form.标签1.caption(), QStringLiteral("朗读速度：-24"));
    QCOMPARE(toolkit::GetProfileString(reading::kSpeedSection, reading::kSpeedKey, QString(),
                                       settingsFile_),
             QStringLiteral("1"));
}

// However the thumb reaches the slow end, the speech is at its slowest rate there.
void SpeedTest::slowestPositionsAreTheSlowestSpeed_data() {
    // Each row starts at `from` and presses `key` `presses` times, ending at `position`. Page Down
    // takes 13 to 3 in two steps of 5. Every end position lies in 1..5, where the rate is -10.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("position");

    QTest::newRow("Home from the middle") << 25 << int(Qt::Key_Home) << 1 << 1;
    QTest::newRow("Page Down from 13") << 13 << int(Qt::Key_PageDown) << 2 << 3;
    QTest::newRow("Left from 4") << 4 << int(Qt::Key_Left) << 1 << 3;
    QTest::newRow("Left from 3") << 3 << int(Qt::Key_Left) << 1 << 2;
}

// A bare slider and label are used here, given the same range as the form plus a page step of 5,
// which the Page Down row relies on.
void SpeedTest::slowestPositionsAreTheSlowestSpeed() {
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, presses);
    QFETCH(int, position);
    fakes::FakeSpeechService service;
    speech::ETextToSpeech speech(service);
    speech.Create();
    QVERIFY(speech.SetRate(kRateBefore));
    toolkit::SliderBar 速度;
    速度.setRange(1, 50);
    速度.setPageStep(5);
    速度.setPosition(from);
    toolkit::Label 标签1;
    QObject::connect(&速度, &toolkit::SliderBar::positionChanged,
                     [&] { reading::SpeedChanged(速度, 标签1, speech, settingsFile_); });

    for (int press = 0; press < presses; ++press)
        QTest::keyClick(&速度, Qt::Key(key));

    QCOMPARE(速度.position(), position);
    QCOMPARE(service.voice()->rate(), -10);
    QCOMPARE(标签1.caption(), QStringLiteral("朗读速度：%1").arg(position - 25));
}

// position is what the slider stores and thumb is what value() shows, held to 1..50. A stored 99
// keeps position 99 while the thumb sits at 50. A missing, empty, negative or letters-only entry
// gives 0, which shows as the minimum 1.
void SpeedTest::restoreSpeed_data() {
    QTest::addColumn<QByteArray>("file"); // null: no file
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("thumb");

    // A null array means no file is written at all, and the test then checks that restoring does
    // not create one.
    QTest::newRow("no file") << QByteArray() << 0 << 1;
    QTest::newRow("no key") << QByteArray("[Sound]\r\nsize=40000\r\n") << 0 << 1;
    QTest::newRow("empty") << QByteArray("[QMT]\r\nQMT=\r\n") << 0 << 1;
    QTest::newRow("stored") << QByteArray("[QMT]\r\nQMT=30\r\n") << 30 << 30;
    QTest::newRow("beyond the slider") << QByteArray("[QMT]\r\nQMT=99\r\n") << 99 << 50;
    QTest::newRow("full-width digits")
        << QByteArray("[QMT]\r\nQMT=\xA3\xB3\xA3\xB0\r\n") << 30 << 30;
    QTest::newRow("full-width space and sign")
        << QByteArray("[QMT]\r\nQMT=\xA1\xA1\xA3\xAB\xA3\xB1\xA3\xB2\r\n") << 12 << 12;
    QTest::newRow("negative") << QByteArray("[QMT]\r\nQMT= -5\r\n") << 0 << 1;
    QTest::newRow("trailing letters") << QByteArray("[QMT]\r\nQMT=12abc\r\n") << 12 << 12;
    QTest::newRow("letters") << QByteArray("[QMT]\r\nQMT=abc\r\n") << 0 << 1;
    QTest::newRow("huge") << QByteArray("[QMT]\r\nQMT=99999999999\r\n") << 32767 << 50;
    QTest::newRow("other case") << QByteArray("[qmt]\r\nqmt=40\r\n") << 40 << 40;
}

void SpeedTest::restoreSpeed() {
    QFETCH(QByteArray, file);
    QFETCH(int, position);
    QFETCH(int, thumb);
    if (!file.isNull()) {
        QFile out(settingsFile_);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
    }
    fakes::FakeSpeechService service;
    speech::ETextToSpeech speech(service);
    speech.Create();
    testing::ReadingForm form;
    // Restoring must not emit positionChanged. Otherwise a connected SpeedChanged would set the
    // rate and rewrite the settings file at start-up.
    QSignalSpy moved(&form.速度, &toolkit::SliderBar::positionChanged);

    reading::RestoreSpeed(form.速度, settingsFile_);

    QCOMPARE(form.速度.position(), position);
    QCOMPARE(form.速度.value(), thumb);
    QCOMPARE(moved.count(), 0);
    QVERIFY(service.voice()->rateCalls.empty());
    // Restoring only reads: a file that was written stays byte for byte as it was, and an absent
    // one stays absent.
    QFile in(settingsFile_);
    if (file.isNull()) {
        QVERIFY(!in.exists());
    } else {
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), file);
    }
}

// The rows expect the following. Leading blanks and one sign are skipped, and full-width and ASCII
// digits mix freely. Parsing stops at the first non-digit, so "3.9" gives 3. A lone sign or two
// signs give 0. Values beyond int's range clamp to INT_MAX or INT_MIN instead of wrapping.
void SpeedTest::parseProfileInteger_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");

    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("digits") << QStringLiteral("25") << 25;
    QTest::newRow("blanks and sign") << QStringLiteral(" \t+7") << 7;
    QTest::newRow("negative") << QStringLiteral("-13") << -13;
    QTest::newRow("full-width negative") << QStringLiteral("－１３") << -13;
    QTest::newRow("mixed widths") << QStringLiteral("1２3") << 123;
    QTest::newRow("stops at a blank") << QStringLiteral("4 2") << 4;
    QTest::newRow("two signs") << QStringLiteral("+-3") << 0;
    QTest::newRow("sign alone") << QStringLiteral("-") << 0;
    QTest::newRow("decimal point") << QStringLiteral("3.9") << 3;
    QTest::newRow("largest") << QStringLiteral("2147483647") << INT_MAX;
    QTest::newRow("smallest") << QStringLiteral("-2147483648") << INT_MIN;
    QTest::newRow("too large") << QStringLiteral("2147483648000") << INT_MAX;
    QTest::newRow("too small") << QStringLiteral("-99999999999999999999999") << INT_MIN;
}

void SpeedTest::parseProfileInteger() {
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(reading::ParseProfileInteger(text), value);
}

QTEST_MAIN(SpeedTest)
#include "SpeedTest.moc"
