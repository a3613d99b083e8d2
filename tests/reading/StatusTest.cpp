// The status rules of 标签1 for text changes and mouse moves.
#include "reading/Status.h"
#include "ReadingForm.h"
#include "reading/Captions.h"

#include <QTest>

namespace {

// Selects the status entry point a row calls: RefreshStatus for text changes,
// RefreshStatusFromSpeed for mouse moves.
enum class Handler { TextChanged, MouseMoved };
// Enabled state of 朗读 and 停止. Idle means 朗读 only and Reading means 停止 only. The two mixed states
// match neither, and the rows expect the caption to stay unchanged in them.
enum class State { Idle, Reading, BothEnabled, BothDisabled };

} // namespace

// Registering the enums lets them serve as QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(Handler)
Q_DECLARE_METATYPE(State)

class StatusTest : public QObject {
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void welcomeTextGivesTheReadyCaption();
};

// From the rows: when idle, a trigger caption becomes ready if the box has text and enter-text if
// it is empty. When reading, a trigger becomes the reading caption only if the box has text.
// Ready, reading and unknown captions are never triggers.
void StatusTest::rules_data() {
    QTest::addColumn<Handler>("handler");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("position"); // of 速度
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("expected");

    using namespace reading;
    const QString text = QStringLiteral("text");
    const QString empty;
    const QString five = QStringLiteral("朗读速度：5");
    const auto edit = Handler::TextChanged;
    const auto mouse = Handler::MouseMoved;

    // Text changes: all four trigger captions.
    QTest::newRow("stopped, text left")
        << edit << kStoppedCaption << 25 << State::Idle << text << kReadyCaption;
    QTest::newRow("stopped, box emptied")
        << edit << kStoppedCaption << 25 << State::Idle << empty << kEnterTextCaption;
    QTest::newRow("finished, text left")
        << edit << kFinishedCaption << 25 << State::Idle << text << kReadyCaption;
    QTest::newRow("finished, box emptied")
        << edit << kFinishedCaption << 25 << State::Idle << empty << kEnterTextCaption;
    QTest::newRow("request for text, letter typed")
        << edit << kEnterTextCaption << 25 << State::Idle << text << kReadyCaption;
    QTest::newRow("request for text, still empty")
        << edit << kEnterTextCaption << 25 << State::Idle << empty << kEnterTextCaption;
    QTest::newRow("ready is no trigger")
        << edit << kReadyCaption << 25 << State::Idle << empty << kReadyCaption;
    QTest::newRow("reading is no trigger")
        << edit << kReadingCaption << 25 << State::Reading << empty << kReadingCaption;
    // A speed caption is a trigger only while it matches the slider: 朗读速度：5 matches position 30
    // (30 - 25), and with position 31 it is left alone.
    QTest::newRow("speed, reading")
        << edit << five << 30 << State::Reading << text << kReadingCaption;
    QTest::newRow("speed, reading, box emptied")
        << edit << five << 30 << State::Reading << empty << five;
    QTest::newRow("normal speed, idle")
        << edit << kNormalSpeedCaption << 25 << State::Idle << text << kReadyCaption;
    QTest::newRow("normal speed, idle, empty")
        << edit << kNormalSpeedCaption << 25 << State::Idle << empty << kEnterTextCaption;
    QTest::newRow("speed of another position is no trigger")
        << edit << five << 31 << State::Idle << text << five;
    QTest::newRow("offset caption of the centre")
        << edit << QStringLiteral("朗读速度：0") << 25 << State::Idle << text << kReadyCaption;
    // Position 99 gives offset 74, so a restored position beyond the slider still matches its
    // caption.
    QTest::newRow("restored position beyond the slider")
        << edit << QStringLiteral("朗读速度：74") << 99 << State::Idle << text << kReadyCaption;
    QTest::newRow("stopped while reading")
        << edit << kStoppedCaption << 25 << State::Reading << text << kReadingCaption;
    QTest::newRow("both buttons enabled")
        << edit << kStoppedCaption << 25 << State::BothEnabled << text << kStoppedCaption;
    QTest::newRow("both buttons disabled")
        << edit << kStoppedCaption << 25 << State::BothDisabled << empty << kStoppedCaption;
    QTest::newRow("other caption")
        << edit << QStringLiteral("其他") << 25 << State::Idle << text << QStringLiteral("其他");

    // Mouse moves: the two speed captions only.
    QTest::newRow("mouse: stopped stays")
        << mouse << kStoppedCaption << 25 << State::Idle << text << kStoppedCaption;
    QTest::newRow("mouse: finished stays")
        << mouse << kFinishedCaption << 25 << State::Idle << text << kFinishedCaption;
    QTest::newRow("mouse: request for text stays")
        << mouse << kEnterTextCaption << 25 << State::Idle << text << kEnterTextCaption;
    QTest::newRow("mouse: speed, idle")
        << mouse << five << 30 << State::Idle << text << kReadyCaption;
    QTest::newRow("mouse: speed, reading")
        << mouse << five << 30 << State::Reading << text << kReadingCaption;
    QTest::newRow("mouse: speed, reading, box emptied")
        << mouse << five << 30 << State::Reading << empty << five;
    QTest::newRow("mouse: normal speed, idle")
        << mouse << kNormalSpeedCaption << 25 << State::Idle << text << kReadyCaption;
    QTest::newRow("mouse: normal speed, idle, empty")
        << mouse << kNormalSpeedCaption << 25 << State::Idle << empty << kEnterTextCaption;
    QTest::newRow("mouse: negative speed, idle, empty")
        << mouse << QStringLiteral("朗读速度：-24") << 1 << State::Idle << empty
        << kEnterTextCaption;
}

void StatusTest::rules() {
    QFETCH(Handler, handler);
    QFETCH(QString, caption);
    QFETCH(int, position);
    QFETCH(State, state);
    QFETCH(QString, content);
    QFETCH(QString, expected);
    // Position and content are set before the caption. Setting the content fires the form's
    // contentChanged binding, which runs RefreshStatus and would overwrite an earlier caption.
    testing::ReadingForm form;
    form.速度.setPosition(position);
    form.文本.setContent(content);
    form.朗读.setEnabled(state == State::Idle || state == State::BothEnabled);
    form.停止.setEnabled(state == State::Reading || state == State::BothEnabled);
    form.标签1.setCaption(caption);

    if (handler == Handler::TextChanged)
        reading::RefreshStatus(form.status);
    else
        reading::RefreshStatusFromSpeed(form.status);

    QCOMPARE(form.标签1.caption(), expected);
}

// The window's form caption, then the welcome text put into the box as start-up does.
void StatusTest::welcomeTextGivesTheReadyCaption() {
    testing::ReadingForm form;
    // The form's constructor sets the caption the window starts with.
    QCOMPARE(form.标签1.caption(), reading::kEnterTextCaption);

    // setContent emits contentChanged, and the form's binding runs RefreshStatus. That turns the
    // enter-text caption into ready, because the box now holds text.
    form.文本.setContent(QStringLiteral("欢迎使用Lirvane！\r\n\r\n谢谢您的使用！"));

    QCOMPARE(form.标签1.caption(), reading::kReadyCaption);
}

QTEST_MAIN(StatusTest)
#include "StatusTest.moc"
