// The main window's layout on the real window: every control's place at the widths and heights
// where the layout changes, the panel open and closed, the minimum size, the panel toggle and the
// status line centred in the window.
#include "AppFixture.h"

#include "files/WindowLayout.h"

#include <QTest>

using testing::AppFixture;

namespace {

const QString kClosed = files::kPanelClosedCaption;
const QString kOpen = files::kPanelOpenCaption;

// The frame around the client area: outer size minus client size.
QSize Frame(const QWidget& window) {
    return window.frameGeometry().size() - window.size();
}

QSize Outer(const QWidget& window) {
    return window.frameGeometry().size();
}

// Resizes the window by its frame, as the user does.
void ResizeOuter(QWidget& window, const QSize& outer) {
    window.resize(outer - Frame(window));
}

// Where the layout puts each control in a client area of W × H. The panel's controls are only
// placed while it is open; a narrow window (outer width up to 550) keeps the voice box and its
// caption at fixed left positions.
QList<std::pair<QString, QRect>> Placements(int W, int H, bool open, bool narrow) {
    QList<std::pair<QString, QRect>> placements = {
        {QStringLiteral("文本"), {3, 34, open ? W - 91 : W - 6, H - 150}},
        {QStringLiteral("按钮1"), {11, H - 107, 142, 29}},
        {QStringLiteral("按钮2"), {W - 75, 2, 66, 30}},
        {QStringLiteral("朗读"), {11, H - 40, 145, 29}},
        {QStringLiteral("停止"), {170, H - 40, 145, 29}},
        {QStringLiteral("按钮4"), {W - 105, H - 40, 92, 29}},
        {QStringLiteral("导出"), {W - 105, H - 70, 92, 20}},
        {QStringLiteral("标签3"), {10, H - 70, 92, 20}},
        {QStringLiteral("速度"), {69, H - 71, W - 175, 25}},
        {QStringLiteral("分组框2"), {4, H - 48, 318, 43}},
    };
    if (narrow) {
        placements << std::pair{QStringLiteral("助手"), QRect(261, H - 102, W - 270, 20)}
                   << std::pair{QStringLiteral("标签2"), QRect(165, H - 100, 94, 16)};
    } else {
        placements << std::pair{QStringLiteral("助手"), QRect(W - 275, H - 102, 266, 20)}
                   << std::pair{QStringLiteral("标签2"), QRect(W - 372, H - 100, 94, 16)};
    }
    if (open) {
        placements << std::pair{QStringLiteral("分组框1"), QRect(W - 83, H - 382, 80, 260)};
        int top = H - 363;
        for (const char* button : {"按钮3", "按钮5", "按钮7", "按钮6", "按钮9", "按钮8"}) {
            placements << std::pair{QString::fromUtf8(button), QRect(W - 76, top, 66, 25)};
            top += 40;
        }
    }
    return placements;
}

const QStringList kPanel = {QStringLiteral("分组框1"), QStringLiteral("按钮3"),
                            QStringLiteral("按钮5"),   QStringLiteral("按钮7"),
                            QStringLiteral("按钮6"),   QStringLiteral("按钮9"),
                            QStringLiteral("按钮8")};

// Every control where the layout puts it for the window's size now, the panel shown or hidden,
// and the status line centred in the outer width.
void VerifyLayout(app::MainWindow& window, bool open) {
    const testing::FormComponents form(window);
    const QSize outer = Outer(window);
    const bool narrow = outer.width() <= 550;
    for (const auto& [name, rectangle] :
         Placements(window.width(), window.height(), open, narrow)) {
        const QWidget* control = window.findChild<QWidget*>(name);
        QVERIFY2(control != nullptr, qPrintable(name));
        QVERIFY2(control->geometry() == rectangle,
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5, expected %6,%7 %8x%9")
                                .arg(name)
                                .arg(control->x())
                                .arg(control->y())
                                .arg(control->width())
                                .arg(control->height())
                                .arg(rectangle.x())
                                .arg(rectangle.y())
                                .arg(rectangle.width())
                                .arg(rectangle.height())));
    }
    for (const QString& name : kPanel) {
        QVERIFY2(window.findChild<QWidget*>(name)->isVisible() == open, qPrintable(name));
    }
    QCOMPARE(form.按钮2->caption(), open ? kOpen : kClosed);
    QCOMPARE(form.标签1->x(), (outer.width() - 253) / 2);
    QCOMPARE(form.标签1->size(), QSize(253, 24));
    QCOMPARE(form.标签1->y(), 5);
}

} // namespace

class MainWindowLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void firstLayoutBeforeTheWindowShows();
    void layoutAtEverySize_data();
    void layoutAtEverySize();
    void openPanelKeepsItsButtonsInTheWindow_data();
    void openPanelKeepsItsButtonsInTheWindow();
    void togglingTwiceRestoresTheWidth_data();
    void togglingTwiceRestoresTheWidth();
    void unknownCaptionCountsAsOpen_data();
    void unknownCaptionCountsAsOpen();
    void panelStaysOpenWhileResizedByHand();
};

// The size-changed event before the window first shows lays it out: it never shows the form's
// design positions with the panel over the text box.
void MainWindowLayoutTest::firstLayoutBeforeTheWindowShows() {
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    const testing::FormComponents& form = fixture.form;
    QRect textBoxWhenShown;
    bool panelShownWhenShown = true;
    struct ShowWatcher : QObject {
        std::function<void()> onShow;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Show) {
                onShow();
            }
            return false;
        }
    } watcher;
    watcher.onShow = [&] {
        textBoxWhenShown = form.文本->geometry();
        panelShownWhenShown = !form.按钮3->isHidden();
    };
    window.installEventFilter(&watcher);
    QCOMPARE(window.Load(), app::LoadResult::Shown);
    QCOMPARE(textBoxWhenShown, QRect(3, 34, window.width() - 6, window.height() - 150));
    QVERIFY(!panelShownWhenShown);
    VerifyLayout(window, false);
}

void MainWindowLayoutTest::layoutAtEverySize_data() {
    QTest::addColumn<QSize>("outer");    // asked for by resizing the frame
    QTest::addColumn<bool>("open");      // panel
    QTest::addColumn<QSize>("expected"); // outer size after the layout, or 0 × 0 for the same
    const QSize same;
    for (const bool open : {false, true}) {
        const char* state = open ? "open" : "closed";
        for (const int width : {450, 548, 550, 551, 633, 1000}) {
            for (const int height : {458, 700}) {
                QTest::addRow("%s %dx%d", state, width, height)
                    << QSize(width, height) << open << same;
            }
        }
    }
    // The minimum outer size snaps back; the layout of the new size holds in the end.
    QTest::newRow("closed 449x458") << QSize(449, 458) << false << QSize(450, 458);
    QTest::newRow("closed 300x458") << QSize(300, 458) << false << QSize(450, 458);
    QTest::newRow("closed 548x221") << QSize(548, 221) << false << same;
    QTest::newRow("closed 548x220") << QSize(548, 220) << false << same;
    QTest::newRow("closed 548x219") << QSize(548, 219) << false << QSize(548, 220);
    QTest::newRow("closed 200x100") << QSize(200, 100) << false << QSize(450, 220);
    QTest::newRow("closed 1000x300") << QSize(1000, 300) << false << same;
    QTest::newRow("open 300x700") << QSize(300, 700) << true << QSize(450, 700);
}

void MainWindowLayoutTest::layoutAtEverySize() {
    QFETCH(QSize, outer);
    QFETCH(bool, open);
    QFETCH(QSize, expected);
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    const testing::FormComponents& form = fixture.form;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (open) {
        form.按钮2->click();
    }
    ResizeOuter(window, outer);
    QCoreApplication::processEvents();
    QCOMPARE(Outer(window), expected.isEmpty() ? outer : expected);
    VerifyLayout(window, open);
}

// With the panel open the window keeps the whole panel inside: the client area is at least 416
// pixels high, so that the panel's top lies level with the text box, below 按钮2, and no panel
// button overlaps another control.
void MainWindowLayoutTest::openPanelKeepsItsButtonsInTheWindow_data() {
    QTest::addColumn<int>("outerHeight");
    QTest::addColumn<bool>("openedThere"); // opened at that height, or resized there while open
    for (const bool openedThere : {false, true}) {
        for (const int height : {220, 300, 420, 600}) {
            QTest::addRow("%s %d", openedThere ? "opened at" : "resized to", height)
                << height << openedThere;
        }
    }
}

void MainWindowLayoutTest::openPanelKeepsItsButtonsInTheWindow() {
    QFETCH(int, outerHeight);
    QFETCH(bool, openedThere);
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    const testing::FormComponents& form = fixture.form;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (openedThere) {
        ResizeOuter(window, {548, outerHeight});
        form.按钮2->click();
    } else {
        form.按钮2->click();
        ResizeOuter(window, {633, outerHeight});
    }
    const int clientHeight = outerHeight - Frame(window).height();
    QCOMPARE(window.height(), std::max(clientHeight, 416));
    QCOMPARE(Outer(window).width(), 633);
    VerifyLayout(window, true);

    QList<QWidget*> others;
    for (QWidget* control : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->isVisible() && !kPanel.contains(control->objectName())) {
            others << control;
        }
    }
    for (const QString& name : kPanel.mid(1)) {
        const QRect button = window.findChild<QWidget*>(name)->geometry();
        QVERIFY2(window.rect().contains(button), qPrintable(name));
        QVERIFY2(form.分组框1->geometry().contains(button), qPrintable(name));
        for (const QWidget* other : others) {
            QVERIFY2(!other->geometry().intersects(button),
                     qPrintable(name + QStringLiteral(" overlaps ") + other->objectName()));
        }
    }
    QVERIFY(form.分组框1->geometry().top() > form.按钮2->geometry().bottom());
}

void MainWindowLayoutTest::togglingTwiceRestoresTheWidth_data() {
    QTest::addColumn<QSize>("outer");
    QTest::newRow("design size") << QSize(548, 458);
    QTest::newRow("smallest") << QSize(450, 458);
    QTest::newRow("wide") << QSize(1000, 600);
}

void MainWindowLayoutTest::togglingTwiceRestoresTheWidth() {
    QFETCH(QSize, outer);
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    const testing::FormComponents& form = fixture.form;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ResizeOuter(window, outer);
    const QSize client = window.size();

    form.按钮2->click();
    QCOMPARE(Outer(window), outer + QSize(85, 0));
    QCOMPARE(window.size(), client + QSize(85, 0));
    VerifyLayout(window, true);
    // The text box gives the panel exactly the width the window gained.
    QCOMPARE(form.文本->width(), client.width() - 6);

    form.按钮2->click();
    QCOMPARE(Outer(window), outer);
    VerifyLayout(window, false);
}

// Any caption but the panel-closed one means open: the layout shows the panel and writes the
// panel-open caption, and the toggle closes it.
void MainWindowLayoutTest::unknownCaptionCountsAsOpen_data() {
    QTest::addColumn<QString>("caption");
    QTest::newRow("empty") << QString();
    QTest::newRow("first line only") << QStringLiteral("附加功能");
    QTest::newRow("line feed alone") << QStringLiteral("附加功能\n→→→→");
    QTest::newRow("open") << kOpen;
}

void MainWindowLayoutTest::unknownCaptionCountsAsOpen() {
    QFETCH(QString, caption);
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    const testing::FormComponents& form = fixture.form;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QSize outer = Outer(window);

    form.按钮2->setCaption(caption);
    ResizeOuter(window, outer + QSize(0, 10));
    VerifyLayout(window, true);

    form.按钮2->click();
    QCOMPARE(Outer(window), outer + QSize(-85, 10));
    VerifyLayout(window, false);
}

// Resizing by hand keeps the panel's state and moves the panel along the right edge.
void MainWindowLayoutTest::panelStaysOpenWhileResizedByHand() {
    AppFixture fixture;
    app::MainWindow& window = fixture.MakeWindow();
    const testing::FormComponents& form = fixture.form;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    form.按钮2->click();
    for (const QSize outer : {QSize(900, 640), QSize(500, 460), QSize(1200, 800)}) {
        ResizeOuter(window, outer);
        QCOMPARE(Outer(window), outer);
        VerifyLayout(window, true);
    }
}

QTEST_MAIN(MainWindowLayoutTest)
#include "MainWindowLayoutTest.moc"
