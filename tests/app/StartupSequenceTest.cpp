// The start-up sequence of the main window (its created event) and the handlers the window binds:
// what start-up leaves behind, the order of its steps, a second copy, and each bound event.
#include "AppFixture.h"

#include "app/StartupSequence.h"
#include "app/TrayIcon.h"
#include "files/HomePage.h"
#include "files/SavedText.h"
#include "reading/Captions.h"
#include "reading/ReadingControl.h"
#include "toolkit/IniFile.h"
#include "toolkit/TextCodec.h"

#include <QSignalSpy>
#include <QSystemTrayIcon>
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
    void trayIconShowsWithItsWelcomeBalloon();
    void withoutVoicesTheListStaysEmpty();
    void withoutSettingsFileTheSliderRestsAtZero();
    void secondCopyEndsBeforeShowingAnything();
    void readingHandlersAreBound();
    void savedTextHandlersAreBound();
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

void StartupSequenceTest::trayIconShowsWithItsWelcomeBalloon() {
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    window.Load();

    const QList<app::TrayIcon*> icons = window.findChildren<app::TrayIcon*>();
    QCOMPARE(icons.size(), 1);
    const app::TrayIcon& tray = *icons.front();
    QVERIFY(tray.isShown());
    QCOMPARE(tray.tip().size(), 3);
    for (QChar c : tray.tip())
        QVERIFY(c.script() == QChar::Script_Han);
    QCOMPARE(tray.balloonTitle(), QStringLiteral("【Lirvane】"));
    QVERIFY(tray.balloonText().startsWith(QStringLiteral("欢迎使用 Lirvane！\r\n\r\n")));
    const QString contact =
        tray.balloonText().mid(QStringLiteral("欢迎使用 Lirvane！\r\n\r\n").size());
    QVERIFY(!contact.isEmpty());
    QVERIFY(!contact.contains(QLatin1Char('\n')));
    // The balloon text fits the notification record's 256 bytes with its terminating zero.
    QVERIFY(toolkit::ToAnsi(tray.balloonText()).size() <= 255);
    // The window's small icon.
    app::TrayIcon& trayIcon = *icons.front();
    QCOMPARE(trayIcon.systemTrayIcon().icon().pixmap(16).toImage(),
             window.windowIcon().pixmap(16).toImage());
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
    QVERIFY(window.findChild<app::TrayIcon*>() == nullptr);
    QCOMPARE(fixture.mixer.openedIndexes.size(), std::size_t{0});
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
    QPointer<app::TrayIcon> tray = window.findChild<app::TrayIcon*>();
    QVERIFY(tray != nullptr);

    QMetaObject::invokeMethod(&window, &QWidget::close, Qt::QueuedConnection);

    QVERIFY(destroyed.wait(3000));
    QVERIFY(fixture.window.isNull());
    QVERIFY(tray.isNull()); // the icon went with the window
    // Stopped at once, and the speech object itself lives on for the exit routine.
    QCOMPARE(fixture.service.voice()->purgeCount(), 1);
    QVERIFY(fixture.speech.IsCreated());
}

QTEST_MAIN(StartupSequenceTest)
#include "StartupSequenceTest.moc"
