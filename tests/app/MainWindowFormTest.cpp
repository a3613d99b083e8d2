// The main window's form: every component with its kind, place, caption and state, the keyboard
// order, the accessible names, the colours and fonts as drawn, and which mouse moves reach the
// window.
#include "AppFixture.h"
#include "support/ImageChecks.h"

#include "lirvane/Version.h"
#include "reading/Captions.h"

#include <QAccessible>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QScreen>
#include <QTest>

using testing::AppFixture;

using support::CountColour;

namespace {

// Only the three kinds that carry a caption report one; every other component gives an empty
// string, which the data rows write as `none`.
QString Caption(const QObject* component) {
    if (const auto* button = qobject_cast<const toolkit::Button*>(component)) {
        return button->caption();
    }
    if (const auto* label = qobject_cast<const toolkit::Label*>(component)) {
        return label->caption();
    }
    if (const auto* frame = qobject_cast<const toolkit::GroupBox*>(component)) {
        return frame->caption();
    }
    return QString();
}

// Components that are not widgets, such as the CommonDlg rows, report the rectangle the form gave
// them through formGeometry; a component that is neither kind gives QRect(), which the `{}` rows
// expect.
QRect Geometry(const QObject* component) {
    if (const auto* widget = qobject_cast<const QWidget*>(component)) {
        return widget->geometry();
    }
    if (const auto* hidden = qobject_cast<const toolkit::HiddenComponent*>(component)) {
        return hidden->formGeometry();
    }
    return QRect();
}

// "V", "D", "T" for visible, disabled and tab stop, "-" for none, as the form writes them;
// visible means shown once the window shows.
QString State(const QObject* component) {
    // Components that are not widgets have no visibility, enabled state or focus policy, so they
    // always report "-".
    const auto* widget = qobject_cast<const QWidget*>(component);
    if (widget == nullptr) {
        return QStringLiteral("-");
    }
    QString state;
    // isVisibleTo the top window rather than isVisible, because components() never shows the
    // window and isVisible would be false for every widget.
    if (widget->isVisibleTo(widget->window())) {
        state += QLatin1Char('V');
    }
    if (!widget->isEnabled()) {
        state += QLatin1Char('D');
    }
    // Tests the TabFocus bit alone: StrongFocus contains it and counts as a tab stop, ClickFocus
    // does not.
    if ((widget->focusPolicy() & Qt::TabFocus) != 0) {
        state += QLatin1Char('T');
    }
    // A shown, enabled tab stop gives "VT"; 停止, shown but disabled, gives "VDT".
    return state.isEmpty() ? QStringLiteral("-") : state;
}

} // namespace

class MainWindowFormTest : public QObject {
    Q_OBJECT

private slots:
    void components_data();
    void components();
    void formHasExactlyItsComponents();
    void windowProperties();
    void controlStates();
    void statusLineReadsItsCurrentCaption();
    void tabOrderFollowsTheForm();
    void tabKeyWalksEveryControl_data();
    void tabKeyWalksEveryControl();
    void enterInTextBoxBreaksTheLine();
    void coloursAsDrawn_data();
    void coloursAsDrawn();
    void chineseFontsCoverTheCaptions_data();
    void chineseFontsCoverTheCaptions();
    void mouseMovesOverTheWindow_data();
    void mouseMovesOverTheWindow();
};

// Each row's tag is the component's object name; components() finds the component through the
// current data tag.
void MainWindowFormTest::components_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("accessibleName");

    // Kind and state are ASCII; captions and accessible names arrive as QString, converted from
    // the UTF-8 literals.
    const auto row = [](const char* name, const char* kind, QRect geometry, const char* state,
                        const QString& caption, const QString& accessibleName) {
        QTest::newRow(name) << QString::fromLatin1(kind) << geometry << QString::fromLatin1(state)
                            << caption << accessibleName;
    };
    const QString none;
    // In the order of the form.
    row("系统音量1", "volume::SysVolume", {424, 8, 16, 24}, "-", none, none);
    // 停止 starts disabled but keeps its tab focus policy, hence both D and T.
    row("停止", "toolkit::Button", {164, 398, 141, 29}, "VDT", "停 止 朗 读", "停止朗读");
    row("朗读", "toolkit::Button", {12, 397, 141, 29}, "VT", "开 始 朗 读", "开始朗读");
    row("分组框2", "toolkit::GroupBox", {72, 296, 296, 48}, "V", none, "朗读速度设置");
    row("导出文本", "toolkit::CommonDlg", {208, 8, 32, 32}, "-", none, none);
    row("按钮9", "toolkit::Button", {216, 232, 64, 25}, "VT", "导出文本", "导出文本");
    row("按钮8", "toolkit::Button", {216, 272, 64, 25}, "VT", "主  页", "主页");
    row("按钮7", "toolkit::Button", {216, 192, 64, 25}, "VT", "还原内容", "还原内容");
    row("按钮6", "toolkit::Button", {216, 152, 64, 25}, "VT", "清空内容", "清空内容");
    row("按钮5", "toolkit::Button", {464, 96, 64, 25}, "VT", "关闭光驱", "关闭光驱");
    row("按钮3", "toolkit::Button", {464, 56, 64, 25}, "VT", "弹出光驱", "弹出光驱");
    row("分组框1", "toolkit::GroupBox", {368, 72, 80, 128}, "V", "附加功能", "附加功能");
    // The caption holds a CRLF line break and arrows; the accessible name is only the first line's
    // words.
    row("按钮2", "toolkit::Button", {464, 2, 64, 30}, "VT", "附加功能\r\n→→→→", "附加功能");
    row("声音", "toolkit::CommonDlg", {96, 8, 31, 28}, "-", none, none);
    row("速度", "toolkit::SliderBar", {74, 319, 359, 25}, "VT", none, "朗读速度");
    row("标签3", "toolkit::Label", {17, 322, 59, 19}, "V", "朗读速度：", "朗读速度：");
    row("导出", "toolkit::Button", {280, 342, 111, 29}, "VT", "导出声音文件", "导出声音文件");
    row("按钮4", "toolkit::Button", {384, 401, 92, 29}, "VT", "关于", "关于");
    row("导入文本", "toolkit::CommonDlg", {147, 2, 47, 35}, "-", none, none);
    row("按钮1", "toolkit::Button", {11, 363, 142, 29}, "VT", "导 入 外 部 文 本", "导入外部文本");
    row("标签2", "toolkit::Label", {165, 370, 94, 16}, "V", "请选择朗读助手：", "请选择朗读助手：");
    row("助手", "toolkit::ComboBox", {261, 368, 266, 20}, "VT", none, "朗读助手");
    row("时钟2", "toolkit::Timer", {}, "-", none, none);
    row("时钟1", "toolkit::Timer", {}, "-", none, none);
    row("标签1", "toolkit::Label", {121, 5, 253, 24}, "V", "请输入需要阅读的文字",
        "请输入需要阅读的文字");
    // The negative x is kept exactly as the form places the text box, partly left of the client
    // area.
    row("文本", "toolkit::EditBox", {-4, 34, 534, 326}, "VT", none, "朗读内容");
}

void MainWindowFormTest::components() {
    QFETCH(QString, kind);
    QFETCH(QRect, geometry);
    QFETCH(QString, state);
    QFETCH(QString, caption);
    QFETCH(QString, accessibleName);

    // As the form creates them: the first layout runs when the window is first shown.
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();

    // The data tag is the object name written in the row.
    const QString name = QString::fromUtf8(QTest::currentDataTag());
    QObject* component = window.findChild<QObject*>(name);
    QVERIFY2(component != nullptr, qPrintable(name));
    // className() includes the namespace, so a subclass or a component of another kind fails the
    // comparison.
    QCOMPARE(QString::fromLatin1(component->metaObject()->className()), kind);
    QCOMPARE(Geometry(component), geometry);
    QCOMPARE(State(component), state);
    QCOMPARE(Caption(component), caption);
    // Only widgets get an accessible interface; the empty-name check stops a widget row written
    // with `none` from passing against a widget that has no name.
    if (auto* widget = qobject_cast<QWidget*>(component)) {
        // The name a screen reader gets.
        const QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible != nullptr);
        QCOMPARE(accessible->text(QAccessible::Name), accessibleName);
        QVERIFY(!accessibleName.isEmpty());
    }
    if (const auto* timer = qobject_cast<const toolkit::Timer*>(component)) {
        // Timers come out of the form with an interval of zero.
        QCOMPARE(timer->interval(), 0);
    }
}

void MainWindowFormTest::formHasExactlyItsComponents() {
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    // Drawing order changes the order of the children, so compare the sets.
    QStringList names;
    // Only direct children of the window, and only named ones of the toolkit:: or volume:: kinds,
    // so unnamed helper objects are left out.
    for (const QObject* child : window.children()) {
        const QByteArray kind = child->metaObject()->className();
        if (!child->objectName().isEmpty() &&
            (kind.startsWith("toolkit::") || kind.startsWith("volume::"))) {
            names << child->objectName();
        }
    }
    QStringList form = {
        QStringLiteral("系统音量1"), QStringLiteral("停止"),     QStringLiteral("朗读"),
        QStringLiteral("分组框2"),   QStringLiteral("导出文本"), QStringLiteral("按钮9"),
        QStringLiteral("按钮8"),     QStringLiteral("按钮7"),    QStringLiteral("按钮6"),
        QStringLiteral("按钮5"),     QStringLiteral("按钮3"),    QStringLiteral("分组框1"),
        QStringLiteral("按钮2"),     QStringLiteral("声音"),     QStringLiteral("速度"),
        QStringLiteral("标签3"),     QStringLiteral("导出"),     QStringLiteral("按钮4"),
        QStringLiteral("导入文本"),  QStringLiteral("按钮1"),    QStringLiteral("标签2"),
        QStringLiteral("助手"),      QStringLiteral("时钟2"),    QStringLiteral("时钟1"),
        QStringLiteral("标签1"),     QStringLiteral("文本")};
    // A component created twice stays twice after sorting, so duplicates still fail the
    // comparison.
    names.sort();
    form.sort();
    QCOMPARE(names, form);
}

void MainWindowFormTest::windowProperties() {
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    // String literal concatenation: LIRVANE_VERSION must expand to a string literal.
    QCOMPARE(window.windowTitle(), QStringLiteral("Lirvanev" LIRVANE_VERSION));
    QCOMPARE(window.size(), QSize(548, 458));
    const QRect screen = window.screen()->geometry();
    // Centred on its screen with integer division: on a 1920 by 1080 screen at the origin, x =
    // (1920 − 548) / 2 = 686 and y = (1080 − 458) / 2 = 311.
    QCOMPARE(window.pos(), QPoint(screen.x() + (screen.width() - 548) / 2,
                                  screen.y() + (screen.height() - 458) / 2));
    // Without mouse tracking, moves with no button held would not reach the window, and
    // mouseMovesOverTheWindow depends on those moves.
    QVERIFY(window.hasMouseTracking());
    // The frame can be dragged: no fixed size.
    QCOMPARE(window.minimumSize(), QSize(0, 0));
    QVERIFY(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

    const QList<QSize> sizes = window.windowIcon().availableSizes();
    // Each size must be listed by the icon and must also produce a non-null pixmap.
    for (const int size : {16, 32, 48, 64, 128}) {
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        QVERIFY(!window.windowIcon().pixmap(size).isNull());
    }
}

void MainWindowFormTest::controlStates() {
    AppFixture fixture;
    fixture.MakeWindow();
    // 朗读 is the default button, yet enterInTextBoxBreaksTheLine shows Return typed in the text box
    // does not start reading.
    QVERIFY(fixture.form.朗读->isDefault());
    QVERIFY(!fixture.form.停止->isDefault());
    QVERIFY(!fixture.form.助手->isEditable());
    QCOMPARE(fixture.form.助手->count(), 0);
    QCOMPARE(fixture.form.助手->selection(), -1);
    // A range of 1 to 50 that starts at 25, its middle.
    QCOMPARE(fixture.form.速度->minimum(), 1);
    QCOMPARE(fixture.form.速度->maximum(), 50);
    QCOMPARE(fixture.form.速度->position(), 25);
    QCOMPARE(fixture.form.速度->pageStep(), 5);
    QCOMPARE(fixture.form.速度->singleStep(), 1);
    QCOMPARE(fixture.form.速度->tickPosition(), QSlider::TicksBelow);
    QCOMPARE(fixture.form.文本->content(), QString());
    QCOMPARE(fixture.form.文本->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(fixture.form.文本->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(fixture.form.标签1->caption(), reading::kEnterTextCaption);
    QCOMPARE(fixture.form.标签1->alignment(), Qt::AlignCenter);
}

void MainWindowFormTest::statusLineReadsItsCurrentCaption() {
    AppFixture fixture;
    fixture.MakeWindow();
    // Set after creation: the accessible name must follow the current caption, not the one the
    // form gave.
    fixture.form.标签1->setCaption(reading::kReadingCaption);
    QCOMPARE(QAccessible::queryAccessibleInterface(fixture.form.标签1)->text(QAccessible::Name),
             reading::kReadingCaption);
}

void MainWindowFormTest::tabOrderFollowsTheForm() {
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    QStringList order;
    // The focus chain is walked from 停止 back round to 停止, keeping only the window's direct
    // children that take Tab, which leaves out widgets nested inside components such as the text
    // box.
    QWidget* widget = fixture.form.停止;
    do {
        // The chain also holds hidden and disabled widgets, so 停止 and the closed panel's buttons
        // appear here; tabKeyWalksEveryControl checks which ones Tab actually reaches.
        if ((widget->focusPolicy() & Qt::TabFocus) != 0 && widget->parentWidget() == &window) {
            order << widget->objectName();
        }
        widget = widget->nextInFocusChain();
    } while (widget != fixture.form.停止);
    QCOMPARE(order, (QStringList{
                        QStringLiteral("停止"), QStringLiteral("朗读"), QStringLiteral("按钮9"),
                        QStringLiteral("按钮8"), QStringLiteral("按钮7"), QStringLiteral("按钮6"),
                        QStringLiteral("按钮5"), QStringLiteral("按钮3"), QStringLiteral("按钮2"),
                        QStringLiteral("速度"), QStringLiteral("导出"), QStringLiteral("按钮4"),
                        QStringLiteral("按钮1"), QStringLiteral("助手"), QStringLiteral("文本")}));
}

// A keyboard user reaches every enabled control with Tab, the text box included, and leaves the
// text box with Tab again; the panel's buttons while the panel is open.
void MainWindowFormTest::tabKeyWalksEveryControl_data() {
    QTest::addColumn<bool>("panelOpen");
    QTest::addColumn<QStringList>("visited");
    // With the panel closed, Tab skips the panel's buttons and the disabled 停止; the final 朗读 shows
    // Tab leaves the text box and wraps round.
    QTest::newRow("panel closed") << false
                                  << QStringList{QStringLiteral("朗读"),  QStringLiteral("按钮2"),
                                                 QStringLiteral("速度"),  QStringLiteral("导出"),
                                                 QStringLiteral("按钮4"), QStringLiteral("按钮1"),
                                                 QStringLiteral("助手"),  QStringLiteral("文本"),
                                                 QStringLiteral("朗读")};
    QTest::newRow("panel open") << true
                                << QStringList{QStringLiteral("朗读"),  QStringLiteral("按钮9"),
                                               QStringLiteral("按钮8"), QStringLiteral("按钮7"),
                                               QStringLiteral("按钮6"), QStringLiteral("按钮5"),
                                               QStringLiteral("按钮3"), QStringLiteral("按钮2"),
                                               QStringLiteral("速度"),  QStringLiteral("导出"),
                                               QStringLiteral("按钮4"), QStringLiteral("按钮1"),
                                               QStringLiteral("助手"),  QStringLiteral("文本"),
                                               QStringLiteral("朗读")};
}

void MainWindowFormTest::tabKeyWalksEveryControl() {
    QFETCH(bool, panelOpen);
    QFETCH(QStringList, visited);
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The panel is opened with Space, as a keyboard user would open it.
    if (panelOpen) {
        fixture.form.按钮2->setFocus();
        QTest::keyClick(fixture.form.按钮2, Qt::Key_Space);
    }
    // The walk starts at 朗读 and presses Tab visited.size() − 1 times: 8 presses with the panel
    // closed, 14 with it open.
    fixture.form.朗读->setFocus();
    QStringList walked{fixture.form.朗读->objectName()};
    for (qsizetype i = 1; i < visited.size(); ++i) {
        // Sent to whatever holds focus now; a Tab typed into the text box would change its
        // content, which the final check catches.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(walked, visited);
    QCOMPARE(fixture.form.文本->content(), QString());
}

void MainWindowFormTest::enterInTextBoxBreaksTheLine() {
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    fixture.form.文本->setFocus();
    QTest::keyClicks(fixture.form.文本, QStringLiteral("ab"));
    QTest::keyClick(fixture.form.文本, Qt::Key_Return);
    QTest::keyClicks(fixture.form.文本, QStringLiteral("c"));
    // Return is stored in the content as CR LF.
    QCOMPARE(fixture.form.文本->content(), QStringLiteral("ab\r\nc"));
    QCOMPARE(QApplication::focusWidget(), fixture.form.文本);
    // No speak call: Return in the text box breaks the line instead of pressing the default button
    // 朗读.
    QVERIFY(fixture.service.voice()->speakCalls.empty());
}

// Colours as they reach the screen: the theme must not cover the components' own text colours.
void MainWindowFormTest::coloursAsDrawn_data() {
    QTest::addColumn<QString>("component");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("tolerance");
    // Each row pairs a component with the colour its text must show and the tolerance passed to
    // CountColour.
    QTest::newRow("标签1 red") << QStringLiteral("标签1") << QColor(255, 0, 0) << 40;
    QTest::newRow("标签2 dark grey") << QStringLiteral("标签2") << QColor(0x5A, 0x5A, 0x5A) << 12;
    QTest::newRow("分组框1 blue caption") << QStringLiteral("分组框1") << QColor(0, 136, 255) << 40;
}

void MainWindowFormTest::coloursAsDrawn() {
    QFETCH(QString, component);
    QFETCH(QColor, colour);
    QFETCH(int, tolerance);
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    const testing::FormComponents& form = fixture.form;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // With the panel open, so that its frame shows.
    form.按钮2->click();
    // grab() paints the widget tree into an image, so the check sees what the widgets draw, themes
    // included.
    const QImage image = window.grab().toImage();
    const QWidget* widget = window.findChild<QWidget*>(component);
    QVERIFY(widget != nullptr);
    // Clipped to the window so the counted area never reaches outside the grabbed image.
    const QRect area = widget->geometry().intersected(window.rect());
    const int pixels = CountColour(image, area, colour, tolerance);
    // Ten matching pixels at least, so a few stray pixels near the colour do not pass.
    QVERIFY2(pixels >= 10, qPrintable(QStringLiteral("%1 pixels").arg(pixels)));
}

void MainWindowFormTest::chineseFontsCoverTheCaptions_data() {
    QTest::addColumn<QString>("component");
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("标签1, 宋体 14 px") << QStringLiteral("标签1") << 14;
    QTest::newRow("文本, 微软雅黑 13 px") << QStringLiteral("文本") << 13;
    QTest::newRow("朗读, form font") << QStringLiteral("朗读") << 12;
    QTest::newRow("标签3, form font") << QStringLiteral("标签3") << 12;
}

void MainWindowFormTest::chineseFontsCoverTheCaptions() {
    QFETCH(QString, component);
    QFETCH(int, pixelSize);
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    const QWidget* widget = window.findChild<QWidget*>(component);
    QVERIFY(widget != nullptr);
    const QFont font = widget->font();
    QCOMPARE(font.pixelSize(), pixelSize);
    QCOMPARE(font.weight(), QFont::Normal);
    // QFontInfo gives the family actually chosen for the font, which may differ from the one asked
    // for.
    const QFontInfo resolved(font);
    // Skipped rather than failed when the machine has no font for Simplified Chinese at all.
    if (!QFontDatabase::writingSystems().contains(QFontDatabase::SimplifiedChinese)) {
        QSKIP("no Chinese font installed (fonts-wqy-microhei)");
    }
    QVERIFY2(
        QFontDatabase::writingSystems(resolved.family()).contains(QFontDatabase::SimplifiedChinese),
        qPrintable(resolved.family()));
    const QFontMetrics metrics(font);
    // Each character of these captions must be drawn by the chosen font itself.
    for (const QChar character : QStringLiteral("朗读停止请输入需要阅读的文字速度附加功能")) {
        QVERIFY2(metrics.inFont(character), qPrintable(QString(character)));
    }
}

// Moves over the window's own client area and over captions and frames reach the window and
// run the status rules for the speed captions; moves over controls that take the mouse stay
// with the control.
void MainWindowFormTest::mouseMovesOverTheWindow_data() {
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("reachesWindow");
    // Points of the window as laid out at its design size.
    QTest::newRow("bare client area") << QPoint(380, 432) << true;
    QTest::newRow("caption 标签2") << QPoint(200, 366) << true;
    QTest::newRow("status line 标签1") << QPoint(240, 16) << true;
    QTest::newRow("button 按钮4") << QPoint(480, 430) << false;
    QTest::newRow("text box 文本") << QPoint(100, 100) << false;
    QTest::newRow("slider 速度") << QPoint(200, 398) << false;
    QTest::newRow("voice list 助手") << QPoint(350, 366) << false;
}

void MainWindowFormTest::mouseMovesOverTheWindow() {
    QFETCH(QPoint, point);
    QFETCH(bool, reachesWindow);
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The status line is put on kNormalSpeedCaption: a move that reaches the window turns it to
    // kReadyCaption, and one kept by a control leaves it as it is.
    fixture.form.文本->setContent(QStringLiteral("text"));
    fixture.form.标签1->setCaption(reading::kNormalSpeedCaption);

    // Through the window, as the window system delivers it: the widget under the point gets it.
    QTest::mouseMove(window.windowHandle(), point);
    // Delivers the queued move before the caption is read.
    QCoreApplication::processEvents();
    QCOMPARE(fixture.form.标签1->caption(),
             reachesWindow ? reading::kReadyCaption : reading::kNormalSpeedCaption);
}

QTEST_MAIN(MainWindowFormTest)
#include "MainWindowFormTest.moc"
