// The start-up sequence of the main window (its created event) and the handlers the window binds:
// what start-up leaves behind, the order of its steps, a second copy, and each bound event.
#include "AppFixture.h"

#include "app/StartupSequence.h"
#include "files/HomePage.h"
#include "files/SavedText.h"
#include "reading/Captions.h"
#include "reading/ReadingControl.h"
#include "toolkit/IniFile.h"

#include <QAccessible>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using testing::AppFixture;

namespace {

// What the window looked like when the welcome text arrived in 文本.
struct Snapshot {
    int voiceItems = -1;
    int selection = -2;
    double opacity = -1;
    int fadeInInterval = -1;
    int speedPosition = -1;
    int voicesCreated = -1;
    bool visible = true;
};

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
    void withoutVoicesTheListStaysEmpty();
    void withoutSettingsFileTheSliderRestsAtZero();
    void secondCopyEndsBeforeShowingAnything();
    void readingHandlersAreBound();
    void savedTextHandlersAreBound();
    void emptyStartKeepsTheClearedText();
    void readingEndsByItself();
    void speedSetByScreenReader();
    void speedHandlerIsBound();
    void closeRequestFadesOutAndDestroysTheWindow();
};

void StartupSequenceTest::welcomeText() {
    QCOMPARE(app::WelcomeText(),
             QStringLiteral("欢迎使用Lirvane！\r\n\r\n您使用的当前版本为 V1.2\r\n\r\n") +
                 files::kHomePageAddress + QStringLiteral("\r\n\r\n谢谢您的使用！"));
    QVERIFY(files::kHomePageAddress.startsWith(QStringLiteral("https://")));
    QVERIFY(!files::kHomePageAddress.contains(QLatin1Char('\n')));
}

void StartupSequenceTest::startupFillsTheWindow() {
    AppFixture fixture;
    WriteSpeed(fixture, QStringLiteral("10"));
    app::MainWindow& window = fixture.MakeWindow();

    QCOMPARE(window.Load(), app::LoadResult::Shown);

    QVERIFY(window.isVisible());
    QCOMPARE(fixture.service.voicesCreated(), 2); // Create at program start, Recreate here
    QCOMPARE(window.助手->count(), 2);
    QCOMPARE(window.助手->itemTextAt(0), QStringLiteral("Chinese (Mandarin)"));
    QCOMPARE(window.助手->itemTextAt(1), QStringLiteral("English (America)"));
    QCOMPARE(window.助手->selection(), 0);
    QCOMPARE(window.文本->content(), app::WelcomeText());
    QCOMPARE(window.标签1->caption(), reading::kReadyCaption);
    QCOMPARE(window.速度->position(), 10);
    QVERIFY(fixture.service.voice()->rateCalls.empty());
    QVERIFY(fixture.service.voice()->speakCalls.empty());
    QCOMPARE(window.windowOpacity(), 0.0);
    QCOMPARE(window.时钟1->interval(), 10);
    QCOMPARE(window.时钟2->interval(), 0);
    QCOMPARE(fixture.guard.RecordedWindow(), quint64{0});
    QVERIFY(fixture.dialogs.messages.isEmpty());
    // Start-up writes neither ini file.
    QCOMPARE(toolkit::GetProfileString(QStringLiteral("QMT"), QStringLiteral("QMT"), QString(),
                                       fixture.SpeedFile()),
             QStringLiteral("10"));
    QVERIFY(!QFile::exists(fixture.SavedTextFile()));
}

// The welcome text arrives after the voices and the transparency, and before the fade-in and the
// speed restore.
void StartupSequenceTest::stepsRunInOrder() {
    AppFixture fixture;
    WriteSpeed(fixture, QStringLiteral("40"));
    app::MainWindow& window = fixture.MakeWindow();
    Snapshot atWelcome;
    connect(window.文本, &toolkit::EditBox::contentChanged, this, [&] {
        atWelcome = {window.助手->count(),    window.助手->selection(),
                     window.windowOpacity(),  window.时钟1->interval(),
                     window.速度->position(), fixture.service.voicesCreated(),
                     window.isVisible()};
    });

    window.Load();

    QCOMPARE(atWelcome.voicesCreated, 2);
    QCOMPARE(atWelcome.voiceItems, 2);
    QCOMPARE(atWelcome.selection, 0);
    QCOMPARE(atWelcome.opacity, 0.0);
    QCOMPARE(atWelcome.fadeInInterval, 0);
    QCOMPARE(atWelcome.speedPosition, 25);
    QVERIFY(!atWelcome.visible);
    QCOMPARE(window.速度->position(), 40);
}

void StartupSequenceTest::windowFadesInAfterStartup() {
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    window.Load();
    QCOMPARE(window.windowOpacity(), 0.0);
    QTRY_COMPARE_WITH_TIMEOUT(window.windowOpacity(), 1.0, 5000);
    QTRY_COMPARE(window.时钟1->interval(), 0);
}

// A window system without window opacity (Wayland): the window is opaque as soon as it shows,
// and no opacity is asked for, which would print a warning at every fade step.
void StartupSequenceTest::withoutWindowOpacityTheWindowShowsAtOnce() {
    QTest::failOnWarning(QRegularExpression(QStringLiteral("opacity")));
    AppFixture fixture;
    fixture.windowFades = false;
    app::MainWindow& window = fixture.MakeWindow();
    QCOMPARE(window.Load(), app::LoadResult::Shown);
    QCOMPARE(window.windowOpacity(), 1.0);
    QTRY_COMPARE(window.时钟1->interval(), 0);
    QCOMPARE(window.windowOpacity(), 1.0);
}

void StartupSequenceTest::withoutVoicesTheListStaysEmpty() {
    AppFixture fixture{QStringList{}};
    app::MainWindow& window = fixture.MakeWindow();
    QCOMPARE(window.Load(), app::LoadResult::Shown);
    QCOMPARE(window.助手->count(), 0);
    QCOMPARE(window.助手->selection(), -1);
    QCOMPARE(window.文本->content(), app::WelcomeText());
    QVERIFY(fixture.dialogs.messages.isEmpty());
}

void StartupSequenceTest::withoutSettingsFileTheSliderRestsAtZero() {
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    window.Load();
    QCOMPARE(window.速度->position(), 0);
    QCOMPARE(window.速度->value(), 1);
    QCOMPARE(window.标签1->caption(), reading::kReadyCaption);
    QVERIFY(fixture.dialogs.messages.isEmpty());
    QVERIFY(!QFile::exists(fixture.SpeedFile()));
}

void StartupSequenceTest::secondCopyEndsBeforeShowingAnything() {
    AppFixture fixture;
    app::SingleInstanceGuard firstCopy(fixture.lockFolder.path(), fixture.SettingsFile());
    QCOMPARE(firstCopy.CheckSingleInstance(), app::InstanceCheck::FirstCopy);
    WriteSpeed(fixture, QStringLiteral("10"));
    app::MainWindow& window = fixture.MakeWindow();

    QCOMPARE(window.Load(), app::LoadResult::EndProgram);

    QVERIFY(!window.isVisible());
    QCOMPARE(fixture.service.voicesCreated(), 1);
    QCOMPARE(window.助手->count(), 0);
    QCOMPARE(window.文本->content(), QString());
    QCOMPARE(window.标签1->caption(), reading::kEnterTextCaption);
    QCOMPARE(window.速度->position(), 25);
    QCOMPARE(window.时钟1->interval(), 0);
    QVERIFY(fixture.dialogs.messages.isEmpty());
    QCOMPARE(fixture.guard.RecordedWindow(), quint64{0});
}

void StartupSequenceTest::readingHandlersAreBound() {
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    window.Load();

    QTest::mouseClick(window.朗读, Qt::LeftButton);
    QCOMPARE(fixture.service.voice()->lastSpokenText(),
             reading::kGreetingPrefix + app::WelcomeText() + reading::kClosingSuffix);
    QVERIFY(!window.朗读->isEnabled());
    QVERIFY(window.停止->isEnabled());
    QCOMPARE(window.标签1->caption(), reading::kReadingCaption);
    QCOMPARE(files::DecodeSavedText(toolkit::GetProfileStringWhole(files::kSavedTextSection,
                                                                   files::kSavedTextKey, QString(),
                                                                   fixture.SavedTextFile())),
             app::WelcomeText());

    QTest::mouseClick(window.停止, Qt::LeftButton);
    QCOMPARE(fixture.service.voice()->purgeCount(), 1);
    QVERIFY(window.朗读->isEnabled());
    QVERIFY(!window.停止->isEnabled());
    QCOMPARE(window.标签1->caption(), reading::kStoppedCaption);

    // The content-changed event runs the status rules.
    window.文本->setContent(QStringLiteral("再读一次"));
    QCOMPARE(window.标签1->caption(), reading::kReadyCaption);
}

void StartupSequenceTest::savedTextHandlersAreBound() {
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    window.Load();
    window.文本->setContent(QStringLiteral("保存这段文字"));

    QTest::mouseClick(window.按钮6, Qt::LeftButton);
    QCOMPARE(window.文本->content(), QString());
    QCOMPARE(window.标签1->caption(), reading::kReadyCaption); // not a trigger caption

    QTest::mouseClick(window.按钮7, Qt::LeftButton);
    QCOMPARE(window.文本->content(), QStringLiteral("保存这段文字"));
}

// 清空内容 keeps the text; a start on the emptied box asks for text and leaves the kept copy, so
// 还原内容 still brings it back.
void StartupSequenceTest::emptyStartKeepsTheClearedText() {
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    window.Load();
    window.文本->setContent(QStringLiteral("保存这段文字"));
    QTest::mouseClick(window.按钮6, Qt::LeftButton);

    QTest::mouseClick(window.朗读, Qt::LeftButton);
    QCOMPARE(fixture.dialogs.messages.size(), 1);
    QCOMPARE(fixture.dialogs.messages[0].text, reading::kEmptyTextMessage);

    QTest::mouseClick(window.按钮7, Qt::LeftButton);
    QCOMPARE(window.文本->content(), QStringLiteral("保存这段文字"));
}

// Once the speech has ended by itself the window is ready for the next reading.
void StartupSequenceTest::readingEndsByItself() {
    AppFixture fixture;
    fixture.service.speakingMilliseconds = 50;
    app::MainWindow& window = fixture.MakeWindow();
    window.Load();

    QTest::mouseClick(window.朗读, Qt::LeftButton);
    QVERIFY(window.停止->isEnabled());

    QTRY_VERIFY(window.朗读->isEnabled());
    QVERIFY(!window.停止->isEnabled());
    QCOMPARE(window.标签1->caption(), reading::kFinishedCaption);
}

// A screen reader sets the slider through its accessibility interface: the same handler runs as
// for a key press.
void StartupSequenceTest::speedSetByScreenReader() {
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    window.Load();

    QAccessible::queryAccessibleInterface(window.速度)->valueInterface()->setCurrentValue(5);

    QCOMPARE(window.速度->position(), 5);
    QCOMPARE(toolkit::GetProfileString(QStringLiteral("QMT"), QStringLiteral("QMT"), QString(),
                                       fixture.SpeedFile()),
             QStringLiteral("5"));
    QCOMPARE(fixture.service.voice()->rate(), -10);
    QCOMPARE(window.标签1->caption(), QStringLiteral("朗读速度：-20"));
}

void StartupSequenceTest::speedHandlerIsBound() {
    AppFixture fixture;
    WriteSpeed(fixture, QStringLiteral("25"));
    app::MainWindow& window = fixture.MakeWindow();
    window.Load();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    window.速度->setFocus();
    QTest::keyClick(window.速度, Qt::Key_Right);
    QCOMPARE(window.速度->position(), 26);
    QCOMPARE(toolkit::GetProfileString(QStringLiteral("QMT"), QStringLiteral("QMT"), QString(),
                                       fixture.SpeedFile()),
             QStringLiteral("26"));
    QCOMPARE(fixture.service.voice()->rateCalls.size(), std::size_t{1});
    QCOMPARE(window.标签1->caption(), QStringLiteral("朗读速度：1"));
}

void StartupSequenceTest::closeRequestFadesOutAndDestroysTheWindow() {
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    window.Load();
    QTest::mouseClick(window.朗读, Qt::LeftButton);
    QSignalSpy destroyed(&window, &QObject::destroyed);

    QMetaObject::invokeMethod(&window, &QWidget::close, Qt::QueuedConnection);

    QVERIFY(destroyed.wait(3000));
    QVERIFY(fixture.window.isNull());
    // Stopped at once, and the speech object itself lives on for the exit routine.
    QCOMPARE(fixture.service.voice()->purgeCount(), 1);
    QVERIFY(fixture.speech.IsCreated());
}

QTEST_MAIN(StartupSequenceTest)
#include "StartupSequenceTest.moc"
