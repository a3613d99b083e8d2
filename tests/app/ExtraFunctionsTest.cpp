// The home page, about and tray buttons of the main window, against fakes of the URL opener and
// of the optical drive; and the window on the machine's own default drive when it has none.
#include "AppFixture.h"

#include "files/HomePage.h"
#include "reading/Captions.h"

#include <QFile>
#include <QTest>
#include <QTimer>

using testing::AppFixture;

// Presses the main window's home page, about and tray buttons and checks the result only through
// the fixture's records: the URL opener's opened list, the disc drive's command list, the scripted
// dialogs' messages and the 标签1 caption. Each test makes its own AppFixture, so every record
// starts empty and an unexpected extra call shows up as a longer list. ShowWithPanelOpen runs
// before any click, because the buttons under test are checked for visibility only after 按钮2 opens
// the panel. Declaring DiscDrive::Result as a metatype lets it travel through QTest data columns
// and QFETCH. The last test passes a null disc drive and skips itself on a machine with
// /dev/cdrom.
Q_DECLARE_METATYPE(toolkit::DiscDrive::Result)

namespace {

// Shows the window and opens the panel, as the user does before using its buttons.
void ShowWithPanelOpen(app::MainWindow& window) {
    // Built from the window given, not from fixture.form, so the helper also serves the
    // stack-built window of the last test; Find stops the run with qFatal if a form name is
    // missing.
    const testing::FormComponents form(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // 按钮8's visibility is the sign that this click opened the panel.
    QTest::mouseClick(form.按钮2, Qt::LeftButton);
    QVERIFY(form.按钮8->isVisible());
}

} // namespace

class ExtraFunctionsTest : public QObject {
    Q_OBJECT

private slots:
    void homePageButtons_data();
    void homePageButtons();
    void aboutAndHomePageOpenTheSameAddress();
    void trayButtons_data();
    void trayButtons();
    void trayButtonsWithoutAnOpticalDrive();
};

// Both buttons must open the home page address; each is pressed once by mouse and once by
// keyboard.
void ExtraFunctionsTest::homePageButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("主  页 clicked") << QStringLiteral("按钮8") << false;
    QTest::newRow("关于 clicked") << QStringLiteral("按钮4") << false;
    QTest::newRow("主  页 by Space") << QStringLiteral("按钮8") << true;
    QTest::newRow("关于 by Space") << QStringLiteral("按钮4") << true;
}

void ExtraFunctionsTest::homePageButtons() {
    QFETCH(QString, button);
    QFETCH(bool, byKeyboard);
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    const testing::FormComponents& form = fixture.form;
    ShowWithPanelOpen(window);
    const QString caption = form.标签1->caption();

    auto* control = window.findChild<toolkit::Button*>(button);
    if (byKeyboard) {
        // Space only presses a button that holds focus, so focus is moved to it first.
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Space);
    } else {
        QTest::mouseClick(control, Qt::LeftButton);
    }
    // A list of exactly one URL: a second open or a different address fails here.
    QCOMPARE(fixture.urlOpener.opened, QList<QUrl>{QUrl(files::kHomePageAddress)});
    // No about box, no message, nothing else changed.
    QVERIFY(fixture.dialogs.messages.isEmpty());
    // Compared with the caption read before the press, so the status line must be untouched.
    QCOMPARE(form.标签1->caption(), caption);
    QVERIFY(fixture.discDrive.commands.isEmpty());
}

void ExtraFunctionsTest::aboutAndHomePageOpenTheSameAddress() {
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    const testing::FormComponents& form = fixture.form;
    ShowWithPanelOpen(window);
    // About, home, about: each button is compared with the other in both orders.
    QTest::mouseClick(form.按钮4, Qt::LeftButton);
    QTest::mouseClick(form.按钮8, Qt::LeftButton);
    QTest::mouseClick(form.按钮4, Qt::LeftButton);
    QCOMPARE(fixture.urlOpener.opened.size(), 3);
    QCOMPARE(fixture.urlOpener.opened.at(0), fixture.urlOpener.opened.at(1));
    QCOMPARE(fixture.urlOpener.opened.at(1), fixture.urlOpener.opened.at(2));
    // The address the welcome text shows.
    QVERIFY(fixture.urlOpener.opened.at(0).isValid());
    // Passes only if the constant is already in the form QUrl prints back, since the URL was built
    // from it.
    QCOMPARE(fixture.urlOpener.opened.at(0).toString(), files::kHomePageAddress);
}

// Whatever the drive answers, the window shows nothing and carries on.
void ExtraFunctionsTest::trayButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<toolkit::DiscDrive::Result>("answer");
    QTest::addColumn<QString>("command");
    using Result = toolkit::DiscDrive::Result;
    // Three answers times two buttons gives six rows, tagged for example "关闭光驱, refused".
    for (const auto& [answer, name] :
         {std::pair{Result::Done, "done"}, std::pair{Result::NoDrive, "no drive"},
          std::pair{Result::Refused, "refused"}}) {
        QTest::addRow("弹出光驱, %s", name) << QStringLiteral("按钮3") << answer << "open";
        QTest::addRow("关闭光驱, %s", name) << QStringLiteral("按钮5") << answer << "close";
    }
}

void ExtraFunctionsTest::trayButtons() {
    QFETCH(QString, button);
    QFETCH(toolkit::DiscDrive::Result, answer);
    QFETCH(QString, command);
    AppFixture fixture;
    // Set on the fake before the window exists, so the window's very first command already gets
    // this answer.
    fixture.discDrive.answer = answer;
    app::MainWindow& window = fixture.MakeWindow();
    const testing::FormComponents& form = fixture.form;
    ShowWithPanelOpen(window);
    const QString caption = form.标签1->caption();

    QTest::mouseClick(window.findChild<toolkit::Button*>(button), Qt::LeftButton);
    // One recorded command: no answer, Refused or NoDrive included, makes the window send it
    // again.
    QCOMPARE(fixture.discDrive.commands, QStringList{command});
    QVERIFY(fixture.dialogs.messages.isEmpty());
    QCOMPARE(form.标签1->caption(), caption);
    QVERIFY(fixture.urlOpener.opened.isEmpty());
    QVERIFY(window.isVisible());
}

// The window on the default optical drive of a machine without one: each click ends at once and
// the window goes on handling its events.
void ExtraFunctionsTest::trayButtonsWithoutAnOpticalDrive() {
    if (QFile::exists(QStringLiteral("/dev/cdrom"))) {
        QSKIP("this machine has an optical drive; its tray is not moved by tests");
    }
    AppFixture fixture;
    // Built on the stack rather than through MakeWindow, so fixture.window stays null and the
    // fixture's destructor deletes nothing; declared after the fixture, it is destroyed first,
    // while the speech service, mixer and guard it uses still live.
    app::MainWindow window({.speech = fixture.speech,
                            .dialogs = fixture.dialogs,
                            .singleInstanceGuard = fixture.guard,
                            .mixer = fixture.mixer,
                            .settingsDirectory = fixture.programFolder.path(),
                            .closeDelayMilliseconds = testing::kShortCloseDelay,
                            .windowFades = fixture.windowFades,
                            .urlOpener = &fixture.urlOpener,
                            .discDrive = nullptr});
    const testing::FormComponents form(window);
    ShowWithPanelOpen(window);
    // 按钮3 comes twice so that an open following a close must also return.
    for (toolkit::Button* button : {form.按钮3, form.按钮5, form.按钮3}) {
        bool handled = false;
        // A zero-time timer runs only once the event loop gets control after the click; if the
        // click held the thread, QTRY_VERIFY would give up after its default five seconds.
        QTimer::singleShot(0, &window, [&handled] { handled = true; });
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(handled);
    }
    QVERIFY(fixture.dialogs.messages.isEmpty());
    // Setting text and seeing kReadyCaption shows the window still reacts to its text box after
    // the tray clicks.
    form.文本->setContent(QStringLiteral("还在"));
    QCOMPARE(form.标签1->caption(), reading::kReadyCaption);
}

QTEST_MAIN(ExtraFunctionsTest)
#include "ExtraFunctionsTest.moc"
