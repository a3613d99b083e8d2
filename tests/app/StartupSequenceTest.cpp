// The start-up sequence of the main window (its created event) and the handlers the window binds:
// what start-up leaves behind, the order of its steps, a second copy, and each bound event.
#include "AppFixture.h"

#include "app/StartupSequence.h"
#include "app/TrayIcon.h"
#include "files/HomePage.h"
#include "files/SavedText.h"
#include "lirvane/Version.h"
#include "reading/Captions.h"
#include "reading/ReadingControl.h"
#include "toolkit/IniFile.h"
#include "toolkit/TextCodec.h"

#include <QAccessible>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

using testing::AppFixture;

namespace {

// What the window looked like when the welcome text arrived in 文本.
struct Snapshot {
    // Each field starts at a value the expectations never take (selection -2 differs from both 0
    // and the -1 of an empty list, visible true from the expected false), so a handler that never
    // fired cannot pass by accident.
    int voiceItems = -1;
    int selection = -2;
    double opacity = -1;
    int fadeInInterval = -1;
    int speedPosition = -1;
    int voicesCreated = -1;
    bool visible = true;
};

// Stores the slider position in the speed settings file under section and key QMT, where start-up
// reads it back; a failed write ends only this helper.
void WriteSpeed(const AppFixture& fixture, const QString& value) {
    QVERIFY(toolkit::WriteProfileString(QStringLiteral("QMT"), QStringLiteral("QMT"), value,
                                        fixture.SpeedFile()));
}

} // namespace

class StartupSequenceTest : public QObject {
    Q_OBJECT

private slots:
    void welcomeText();
    void startupFillsTheWindow();
    void stepsRunInOrder();
    void windowFadesInAfterStartup();
    void withoutWindowOpacityTheWindowShowsAtOnce();
    void trayIconShowsWithItsWelcomeBalloon();
    void withoutVoicesTheListStaysEmpty();
    void withoutSettingsFileTheSliderRestsAtZero();
    void secondCopyEndsBeforeShowingAnything();
    void readingHandlersAreBound();
    void speechFailuresAreShown_data();
    void speechFailuresAreShown();
    void savedTextHandlersAreBound();
    void emptyStartKeepsTheClearedText();
    void readingEndsByItself();
    void speedSetByScreenReader();
    void speedHandlerIsBound();
    void closeRequestFadesOutAndDestroysTheWindow();
};

void StartupSequenceTest::welcomeText() {
    // The expected text is built from the same parts the window uses; LIRVANE_VERSION must be a
    // string literal, since it is joined to the neighbouring literals inside QStringLiteral.
    QCOMPARE(
        app::WelcomeText(),
        QStringLiteral("欢迎使用Lirvane！\r\n\r\n您使用的当前版本为 V" LIRVANE_VERSION "\r\n\r\n") +
            files::kHomePageAddress + QStringLiteral("\r\n\r\n谢谢您的使用！"));
    QVERIFY(files::kHomePageAddress.startsWith(QStringLiteral("https://")));
    QVERIFY(!files::kHomePageAddress.contains(QLatin1Char('\n')));
}

void StartupSequenceTest::startupFillsTheWindow() {
    AppFixture fixture;
    WriteSpeed(fixture, QStringLiteral("10"));
    app::MainWindow& window = fixture.MakeWindow();

    // Shown is the outcome for a first copy; secondCopyEndsBeforeShowingAnything covers
    // EndProgram.
    QCOMPARE(window.Load(), app::LoadResult::Shown);

    QVERIFY(window.isVisible());
    QCOMPARE(fixture.service.voicesCreated(), 2); // Create at program start, Recreate here
    QCOMPARE(fixture.form.助手->count(), 2);
    QCOMPARE(fixture.form.助手->itemTextAt(0), QStringLiteral("Chinese (Mandarin)"));
    QCOMPARE(fixture.form.助手->itemTextAt(1), QStringLiteral("English (America)"));
    // 助手 gets one entry per fixture voice, in the fixture's order, and start-up selects the first.
    QCOMPARE(fixture.form.助手->selection(), 0);
    QCOMPARE(fixture.form.文本->content(), app::WelcomeText());
    QCOMPARE(fixture.form.标签1->caption(), reading::kReadyCaption);
    // The saved 10 replaces the slider's starting position of 25 (see stepsRunInOrder) without
    // reaching the voice: no rate is set and nothing is spoken during start-up.
    QCOMPARE(fixture.form.速度->position(), 10);
    QVERIFY(fixture.service.voice()->rateCalls.empty());
    QVERIFY(fixture.service.voice()->speakCalls.empty());
    // The fade has been set up but has not run yet: opacity is still 0, 时钟1 is at interval 10 and
    // 时钟2 at 0.
    QCOMPARE(window.windowOpacity(), 0.0);
    QCOMPARE(fixture.form.时钟1->interval(), 10);
    QCOMPARE(fixture.form.时钟2->interval(), 0);
    // RecordedWindow stays 0 after start-up, as it does for a second copy.
    QCOMPARE(fixture.guard.RecordedWindow(), quint64{0});
    QVERIFY(fixture.dialogs.messages.isEmpty());
    // Start-up writes neither ini file.
    QCOMPARE(toolkit::GetProfileString(QStringLiteral("QMT"), QStringLiteral("QMT"), QString(),
                                       fixture.SpeedFile()),
             QStringLiteral("10"));
    // Only a reading writes the saved-text file (readingHandlersAreBound), so after start-up it
    // does not exist.
    QVERIFY(!QFile::exists(fixture.SavedTextFile()));
}

// The welcome text arrives after the voices and the transparency, and before the fade-in and the
// speed restore.
void StartupSequenceTest::stepsRunInOrder() {
    AppFixture fixture;
    WriteSpeed(fixture, QStringLiteral("40"));
    app::MainWindow& window = fixture.MakeWindow();
    Snapshot atWelcome;
    // contentChanged on 文本 fires when start-up puts the welcome text in, and the lambda freezes
    // the rest of the window at that moment; any later content change would overwrite the
    // snapshot.
    connect(fixture.form.文本, &toolkit::EditBox::contentChanged, this, [&] {
        atWelcome = {fixture.form.助手->count(),
                     fixture.form.助手->selection(),
                     window.windowOpacity(),
                     fixture.form.时钟1->interval(),
                     fixture.form.速度->position(),
                     fixture.service.voicesCreated(),
                     window.isVisible()};
    });

    window.Load();

    // The recreate has already run, and 助手 is filled and its first entry selected before the text
    // arrives.
    QCOMPARE(atWelcome.voicesCreated, 2);
    QCOMPARE(atWelcome.voiceItems, 2);
    QCOMPARE(atWelcome.selection, 0);
    // Opacity 0 with 时钟1 still at 0 means the transparency is set but the fade-in has not begun,
    // and the window is still hidden.
    QCOMPARE(atWelcome.opacity, 0.0);
    QCOMPARE(atWelcome.fadeInInterval, 0);
    // The slider is at its starting 25 when the text arrives and reaches the saved 40 only
    // afterwards.
    QCOMPARE(atWelcome.speedPosition, 25);
    QVERIFY(!atWelcome.visible);
    QCOMPARE(fixture.form.速度->position(), 40);
}

void StartupSequenceTest::windowFadesInAfterStartup() {
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    window.Load();
    QCOMPARE(window.windowOpacity(), 0.0);
    // QTRY spins the event loop for up to 5000 ms, which lets the fade raise the opacity to 1.0.
    QTRY_COMPARE_WITH_TIMEOUT(window.windowOpacity(), 1.0, 5000);
    // Once the window is opaque the fade ends, leaving 时钟1 back at interval 0.
    QTRY_COMPARE(fixture.form.时钟1->interval(), 0);
}

// A window system without window opacity (Wayland): the window is opaque as soon as it shows,
// and no opacity is asked for, which would print a warning at every fade step.
void StartupSequenceTest::withoutWindowOpacityTheWindowShowsAtOnce() {
    // Set before the fixture so any warning matching "opacity" during set-up, Load or the waits
    // below fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("opacity")));
    AppFixture fixture;
    // windowFades false plays a window system without opacity support.
    fixture.windowFades = false;
    app::MainWindow& window = fixture.MakeWindow();
    const testing::FormComponents& form = fixture.form;
    QCOMPARE(window.Load(), app::LoadResult::Shown);
    // Without opacity support Load shows the window at 1.0 at once instead of starting from 0.
    QCOMPARE(window.windowOpacity(), 1.0);
    // 时钟1 still runs its course and stops, and the opacity check after it shows it left the value
    // alone.
    QTRY_COMPARE(form.时钟1->interval(), 0);
    QCOMPARE(window.windowOpacity(), 1.0);
}

void StartupSequenceTest::trayIconShowsWithItsWelcomeBalloon() {
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    window.Load();

    // Exactly one tray icon is a child of the window, which is why it is destroyed with it
    // (closeRequestFadesOutAndDestroysTheWindow).
    const QList<app::TrayIcon*> icons = window.findChildren<app::TrayIcon*>();
    QCOMPARE(icons.size(), 1);
    const app::TrayIcon& tray = *icons.front();
    QVERIFY(tray.isShown());
    // The tip is exactly three characters, and the loop checks that each is Han script.
    QCOMPARE(tray.tip().size(), 3);
    for (QChar c : tray.tip())
        QVERIFY(c.script() == QChar::Script_Han);
    QCOMPARE(tray.balloonTitle(), QStringLiteral("【Lirvane】"));
    QVERIFY(tray.balloonText().startsWith(QStringLiteral("欢迎使用 Lirvane！\r\n\r\n")));
    // contact is whatever follows the fixed greeting; it must be non-empty and a single line.
    const QString contact =
        tray.balloonText().mid(QStringLiteral("欢迎使用 Lirvane！\r\n\r\n").size());
    QVERIFY(!contact.isEmpty());
    QVERIFY(!contact.contains(QLatin1Char('\n')));
    // The balloon text fits the notification record's 256 bytes with its terminating zero.
    QVERIFY(toolkit::ToAnsi(tray.balloonText()).size() <= 255);
    // The window's small icon.
    app::TrayIcon& trayIcon = *icons.front();
    // The icons are compared by their 16-pixel renderings as images.
    QCOMPARE(trayIcon.systemTrayIcon().icon().pixmap(16).toImage(),
             window.windowIcon().pixmap(16).toImage());
}

void StartupSequenceTest::withoutVoicesTheListStaysEmpty() {
    // The fake speech service gets an empty voice list.
    AppFixture fixture{QStringList{}};
    app::MainWindow& window = fixture.MakeWindow();
    QCOMPARE(window.Load(), app::LoadResult::Shown);
    QCOMPARE(fixture.form.助手->count(), 0);
    // With no entries the selection is -1, and start-up still goes on to the welcome text without
    // any message.
    QCOMPARE(fixture.form.助手->selection(), -1);
    QCOMPARE(fixture.form.文本->content(), app::WelcomeText());
    QVERIFY(fixture.dialogs.messages.isEmpty());
}

void StartupSequenceTest::withoutSettingsFileTheSliderRestsAtZero() {
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    window.Load();
    // A missing speed file still moves the slider off its starting 25: it rests at position 0
    // while value() reads 1.
    QCOMPARE(fixture.form.速度->position(), 0);
    QCOMPARE(fixture.form.速度->value(), 1);
    QCOMPARE(fixture.form.标签1->caption(), reading::kReadyCaption);
    QVERIFY(fixture.dialogs.messages.isEmpty());
    // Reading the missing file does not create it.
    QVERIFY(!QFile::exists(fixture.SpeedFile()));
}

void StartupSequenceTest::secondCopyEndsBeforeShowingAnything() {
    AppFixture fixture;
    // This guard shares the fixture's lock folder and settings file and claims the first copy, so
    // the window's own check finds it and Load answers EndProgram.
    app::SingleInstanceGuard firstCopy(fixture.lockFolder.path(), fixture.SettingsFile());
    QCOMPARE(firstCopy.CheckSingleInstance(), app::InstanceCheck::FirstCopy);
    WriteSpeed(fixture, QStringLiteral("10"));
    app::MainWindow& window = fixture.MakeWindow();

    QCOMPARE(window.Load(), app::LoadResult::EndProgram);

    QVERIFY(!window.isVisible());
    // Only the voice made at program start exists, because the recreate step never ran.
    QCOMPARE(fixture.service.voicesCreated(), 1);
    QCOMPARE(fixture.form.助手->count(), 0);
    QCOMPARE(fixture.form.文本->content(), QString());
    // The window stays as constructed: kEnterTextCaption, the slider at 25 despite the saved 10,
    // and 时钟1 idle.
    QCOMPARE(fixture.form.标签1->caption(), reading::kEnterTextCaption);
    QCOMPARE(fixture.form.速度->position(), 25);
    QCOMPARE(fixture.form.时钟1->interval(), 0);
    QVERIFY(fixture.dialogs.messages.isEmpty());
    QCOMPARE(fixture.guard.RecordedWindow(), quint64{0});
    QVERIFY(window.findChild<app::TrayIcon*>() == nullptr);
    // No mixer device was opened, so the volume step was skipped as well.
    QCOMPARE(fixture.mixer.openedIndexes.size(), std::size_t{0});
}

void StartupSequenceTest::readingHandlersAreBound() {
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    window.Load();

    // Clicking 朗读 speaks the text wrapped in kGreetingPrefix and kClosingSuffix, swaps the enabled
    // state of 朗读 and 停止, and saves the text.
    QTest::mouseClick(fixture.form.朗读, Qt::LeftButton);
    QCOMPARE(fixture.service.voice()->lastSpokenText(),
             reading::kGreetingPrefix + app::WelcomeText() + reading::kClosingSuffix);
    QVERIFY(!fixture.form.朗读->isEnabled());
    QVERIFY(fixture.form.停止->isEnabled());
    QCOMPARE(fixture.form.标签1->caption(), reading::kReadingCaption);
    // The saved entry is read back whole and decoded, and must equal the text alone, without the
    // prefix and suffix.
    QCOMPARE(files::DecodeSavedText(toolkit::GetProfileStringWhole(files::kSavedTextSection,
                                                                   files::kSavedTextKey, QString(),
                                                                   fixture.SavedTextFile())),
             app::WelcomeText());

    QTest::mouseClick(fixture.form.停止, Qt::LeftButton);
    // 停止 reaches the voice's stop exactly once and gives the buttons back their ready state.
    QCOMPARE(fixture.service.voice()->stopCalls, 1);
    QVERIFY(fixture.form.朗读->isEnabled());
    QVERIFY(!fixture.form.停止->isEnabled());
    QCOMPARE(fixture.form.标签1->caption(), reading::kStoppedCaption);

    // The content-changed event runs the status rules.
    fixture.form.文本->setContent(QStringLiteral("再读一次"));
    QCOMPARE(fixture.form.标签1->caption(), reading::kReadyCaption);
}

// Registers SpeechError with the meta-type system so QTest can use it as a data column type and
// QFETCH can read it.
Q_DECLARE_METATYPE(speech::SpeechError)

// Speaking that cannot start, or that breaks off mid-text (reported by the speech object's event to
// the window), shows one message naming the reason and leaves the window ready to start again; the
// text is kept all the same.
void StartupSequenceTest::speechFailuresAreShown_data() {
    // false makes speak itself return false with the reason; true lets speaking start and later
    // report the reason through a SpeechFailed event.
    QTest::addColumn<bool>("breaksOff"); // false: speaking cannot start
    QTest::addColumn<speech::SpeechError>("reason");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");
    // Failures at start pair with kCannotStartMessage and kNotStartedCaption, failures mid-text
    // with kBrokenOffMessage and kBrokenOffCaption; SoundServerNotAnswering appears in both modes.
    QTest::newRow("no sound server") << false << speech::SpeechError::NoSoundServer
                                     << reading::kCannotStartMessage << reading::kNotStartedCaption;
    QTest::newRow("sound server does not answer")
        << false << speech::SpeechError::SoundServerNotAnswering << reading::kCannotStartMessage
        << reading::kNotStartedCaption;
    QTest::newRow("sound server lost mid-text")
        << true << speech::SpeechError::SoundServerLost << reading::kBrokenOffMessage
        << reading::kBrokenOffCaption;
    QTest::newRow("sound server stalls mid-text")
        << true << speech::SpeechError::SoundServerNotAnswering << reading::kBrokenOffMessage
        << reading::kBrokenOffCaption;
}

void StartupSequenceTest::speechFailuresAreShown() {
    QFETCH(bool, breaksOff);
    QFETCH(speech::SpeechError, reason);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    AppFixture fixture;
    // With a break-off the fake halves this time, so the SpeechFailed event arrives about 50 ms
    // after the click.
    fixture.service.speakingMilliseconds = 100;
    if (breaksOff) {
        fixture.service.speechBreaksOff = reason;
    } else {
        fixture.service.speakFails = true;
        fixture.service.speakError = reason;
    }
    app::MainWindow& window = fixture.MakeWindow();
    window.Load();
    const testing::FormComponents& form = fixture.form;

    QTest::mouseClick(form.朗读, Qt::LeftButton);
    // QTRY waits for the event-driven case; when speak fails at once the message is already there.
    QTRY_COMPARE(fixture.dialogs.messages.size(), 1);
    const QString text = fixture.dialogs.messages[0].text;
    // The message must open with the row's text and include the text SpeechFailureReason gives for
    // the reason; qPrintable prints the actual text if the check fails.
    QVERIFY2(text.startsWith(message) && text.contains(reading::SpeechFailureReason(reason)),
             qPrintable(text));
    QVERIFY(form.朗读->isEnabled());
    QVERIFY(!form.停止->isEnabled());
    QCOMPARE(form.标签1->caption(), caption);
    // The text was saved before speaking, so it is kept even when speaking fails.
    QCOMPARE(files::DecodeSavedText(toolkit::GetProfileStringWhole(files::kSavedTextSection,
                                                                   files::kSavedTextKey, QString(),
                                                                   fixture.SavedTextFile())),
             app::WelcomeText());

    // One message only, and the next start is taken.
    QTest::qWait(300);
    QCOMPARE(fixture.dialogs.messages.size(), 1);
    // Clearing both switches lets the next speak succeed, which the kReadingCaption check
    // confirms.
    fixture.service.speakFails = false;
    fixture.service.speechBreaksOff.reset();
    QTest::mouseClick(form.朗读, Qt::LeftButton);
    QCOMPARE(form.标签1->caption(), reading::kReadingCaption);
}

void StartupSequenceTest::savedTextHandlersAreBound() {
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    window.Load();
    fixture.form.文本->setContent(QStringLiteral("保存这段文字"));

    // 按钮6 empties 文本, and the content change that follows leaves the caption at kReadyCaption.
    QTest::mouseClick(fixture.form.按钮6, Qt::LeftButton);
    QCOMPARE(fixture.form.文本->content(), QString());
    QCOMPARE(fixture.form.标签1->caption(), reading::kReadyCaption); // not a trigger caption

    // 按钮7 brings back exactly the content 按钮6 removed.
    QTest::mouseClick(fixture.form.按钮7, Qt::LeftButton);
    QCOMPARE(fixture.form.文本->content(), QStringLiteral("保存这段文字"));
}

// 清空内容 keeps the text; a start on the emptied box asks for text and leaves the kept copy, so
// 还原内容 still brings it back.
void StartupSequenceTest::emptyStartKeepsTheClearedText() {
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    const testing::FormComponents& form = fixture.form;
    window.Load();
    form.文本->setContent(QStringLiteral("保存这段文字"));
    QTest::mouseClick(form.按钮6, Qt::LeftButton);

    QTest::mouseClick(form.朗读, Qt::LeftButton);
    // The empty start produces one message, exactly kEmptyTextMessage.
    QCOMPARE(fixture.dialogs.messages.size(), 1);
    QCOMPARE(fixture.dialogs.messages[0].text, reading::kEmptyTextMessage);

    QTest::mouseClick(form.按钮7, Qt::LeftButton);
    QCOMPARE(form.文本->content(), QStringLiteral("保存这段文字"));
}

// Once the speech has ended by itself the window is ready for the next reading.
void StartupSequenceTest::readingEndsByItself() {
    AppFixture fixture;
    // After 50 ms of speaking the fake sends StreamEnd through the event loop, which QTRY_VERIFY
    // spins.
    fixture.service.speakingMilliseconds = 50;
    app::MainWindow& window = fixture.MakeWindow();
    const testing::FormComponents& form = fixture.form;
    window.Load();

    QTest::mouseClick(form.朗读, Qt::LeftButton);
    QVERIFY(form.停止->isEnabled());

    QTRY_VERIFY(form.朗读->isEnabled());
    QVERIFY(!form.停止->isEnabled());
    // Ending by itself leaves kFinishedCaption, not the kStoppedCaption a 停止 click gives.
    QCOMPARE(form.标签1->caption(), reading::kFinishedCaption);
}

// A screen reader sets the slider through its accessibility interface: the same handler runs as
// for a key press.
void StartupSequenceTest::speedSetByScreenReader() {
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    const testing::FormComponents& form = fixture.form;
    window.Load();

    // Sets the value the way assistive technology does, with no key or mouse event.
    QAccessible::queryAccessibleInterface(form.速度)->valueInterface()->setCurrentValue(5);

    // Position 5 gives caption -20 and rate -10; with speedHandlerIsBound's 26 giving caption 1,
    // both captions fit position minus 25, and the rate here is half of that figure.
    QCOMPARE(form.速度->position(), 5);
    QCOMPARE(toolkit::GetProfileString(QStringLiteral("QMT"), QStringLiteral("QMT"), QString(),
                                       fixture.SpeedFile()),
             QStringLiteral("5"));
    QCOMPARE(fixture.service.voice()->rate(), -10);
    QCOMPARE(form.标签1->caption(), QStringLiteral("朗读速度：-20"));
}

void StartupSequenceTest::speedHandlerIsBound() {
    AppFixture fixture;
    WriteSpeed(fixture, QStringLiteral("25"));
    app::MainWindow& window = fixture.MakeWindow();
    window.Load();
    // Waits until the window is exposed so that focus and the key click reach 速度.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    fixture.form.速度->setFocus();
    // One right-arrow step moves 25 to 26; the handler writes the new position, sets the rate once
    // and updates 标签1.
    QTest::keyClick(fixture.form.速度, Qt::Key_Right);
    QCOMPARE(fixture.form.速度->position(), 26);
    QCOMPARE(toolkit::GetProfileString(QStringLiteral("QMT"), QStringLiteral("QMT"), QString(),
                                       fixture.SpeedFile()),
             QStringLiteral("26"));
    QCOMPARE(fixture.service.voice()->rateCalls.size(), std::size_t{1});
    QCOMPARE(fixture.form.标签1->caption(), QStringLiteral("朗读速度：1"));
}

void StartupSequenceTest::closeRequestFadesOutAndDestroysTheWindow() {
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    window.Load();
    // Starts a reading so that the close has speech to stop.
    QTest::mouseClick(fixture.form.朗读, Qt::LeftButton);
    // The spy is attached before the close is queued, so the destroyed signal cannot be missed.
    QSignalSpy destroyed(&window, &QObject::destroyed);
    QPointer<app::TrayIcon> tray = window.findChild<app::TrayIcon*>();
    QVERIFY(tray != nullptr);

    // Queued so the close runs from the event loop that destroyed.wait spins, not inside this
    // call.
    QMetaObject::invokeMethod(&window, &QWidget::close, Qt::QueuedConnection);

    QVERIFY(destroyed.wait(3000));
    // Destroying the window clears the fixture's pointer to it.
    QVERIFY(fixture.window.isNull());
    QVERIFY(tray.isNull()); // the icon went with the window
    // Stopped at once, and the speech object itself lives on for the exit routine.
    QCOMPARE(fixture.service.voice()->stopCalls, 1);
    QVERIFY(fixture.speech.IsCreated());
}

QTEST_MAIN(StartupSequenceTest)
#include "StartupSequenceTest.moc"
