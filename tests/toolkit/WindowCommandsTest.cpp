// Window-level commands: opacity, the responsive wait and the message box.
#include "toolkit/Dialogs.h"
#include "toolkit/Window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <limits>
#include <memory>

using namespace toolkit;

class WindowCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void setOpacity_data();
    void setOpacity();

    void delayReturnsAtOnceWithoutHandlingEvents_data();
    void delayReturnsAtOnceWithoutHandlingEvents();
    void delayHandlesEventsWhileWaiting();
    void delayNested();
    void delaySurvivesWindowDestroyedMeanwhile();

    void messageBox_data();
    void messageBox();
};

// A level becomes level/255 within 0..255; the rows show that 256, values above it and negative
// levels all give full opacity.
void WindowCommandsTest::setOpacity_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<double>("opacity");

    QTest::newRow("0, invisible") << 0 << 0.0;
    QTest::newRow("2, first fade-in step") << 2 << 2 / 255.0;
    QTest::newRow("128") << 128 << 128 / 255.0;
    QTest::newRow("255, opaque") << 255 << 1.0;
    QTest::newRow("256, last fade-in step") << 256 << 1.0;
    QTest::newRow("-1") << -1 << 1.0;
    QTest::newRow("1000") << 1000 << 1.0;
}

void WindowCommandsTest::setOpacity() {
    QFETCH(int, level);
    QFETCH(double, opacity);
    QWidget window;
    // Starting at 0.5, not the default 1.0, makes sure each result comes from SetOpacity.
    window.setWindowOpacity(0.5);

    SetOpacity(&window, level);
    // QCOMPARE compares doubles fuzzily, so 128/255.0 matches even when it is computed another
    // way.
    QCOMPARE(window.windowOpacity(), opacity);
    // A null window must be accepted without a crash.
    SetOpacity(nullptr, level); // no window: nothing to do
}

void WindowCommandsTest::delayReturnsAtOnceWithoutHandlingEvents_data() {
    QTest::addColumn<int>("milliseconds");
    QTest::newRow("0") << 0;
    QTest::newRow("-5") << -5;
    // The most negative int is included because negating it, or subtracting from it, would
    // overflow.
    QTest::newRow("most negative") << std::numeric_limits<int>::min();
}

// A wait of no time handles nothing: an event already queued is still waiting afterwards.
void WindowCommandsTest::delayReturnsAtOnceWithoutHandlingEvents() {
    QFETCH(int, milliseconds);
    bool handled = false;
    // A zero-time single shot is posted at once but can run only when events are processed.
    QTimer::singleShot(0, this, [&] { handled = true; });

    Delay(milliseconds);
    QVERIFY(!handled);
    // QTRY_VERIFY processes events until the lambda has run, which shows the event was only
    // delayed, not lost.
    QTRY_VERIFY(handled);
}

void WindowCommandsTest::delayHandlesEventsWhileWaiting() {
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
    timer.start(10);
    QElapsedTimer clock;
    clock.start();

    // A 10 ms timer would tick about 20 times in 200 ms; requiring only 5 ticks and 195 ms leaves
    // room for a slow machine, while 0 ticks would mean Delay blocks events.
    Delay(200);
    const qint64 waited = clock.elapsed();
    QVERIFY2(waited >= 195, qPrintable(QString::number(waited)));
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
}

// A handler that waits inside a wait: each wait lasts at least its own time, and the outer one
// returns once the inner one, begun during it, is over.
void WindowCommandsTest::delayNested() {
    QElapsedTimer clock;
    clock.start();
    qint64 innerEnded = -1;
    QTimer::singleShot(10, this, [&] {
        Delay(150);
        innerEnded = clock.elapsed();
    });

    Delay(50);
    // The inner wait starts at about 10 ms and lasts 150, so it ends at 160 less a small slack;
    // the outer 50 ms wait cannot return before it.
    QVERIFY(innerEnded >= 155);
    QVERIFY(clock.elapsed() >= innerEnded);

    // An inner wait shorter than the outer one does not end the outer one early.
    clock.restart();
    innerEnded = -1;
    QTimer::singleShot(10, this, [&] {
        Delay(20);
        innerEnded = clock.elapsed();
    });
    Delay(120);
    // The inner wait ends at about 30 ms (25 with slack), and the outer one must still last its
    // 120 ms, 115 with slack.
    QVERIFY(innerEnded >= 25);
    QVERIFY(clock.elapsed() >= 115);
}

void WindowCommandsTest::delaySurvivesWindowDestroyedMeanwhile() {
    auto* window = new QWidget;
    window->show();
    QPointer<QWidget> watched(window);
    // The window deletes itself through deleteLater at 10 ms; at 20 ms the QPointer is already
    // null, so SetOpacity is not called on a destroyed widget.
    QTimer::singleShot(10, window, [window] { window->deleteLater(); });
    QTimer::singleShot(20, this, [&] {
        if (watched)
            SetOpacity(watched, 100);
    });

    Delay(100);
    // The window is gone only if Delay's event processing also carries out deferred deletions.
    QVERIFY(watched.isNull());
}

void WindowCommandsTest::messageBox_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shownTitle");
    // Without a title the box shows a default title.
    QTest::newRow("no title") << QString() << QStringLiteral("信息：");
    QTest::newRow("own title") << QStringLiteral("提示") << QStringLiteral("提示");
}

// A box of its own (no parent), modal to the whole program, no icon, one OK button.
void WindowCommandsTest::messageBox() {
    QFETCH(QString, title);
    QFETCH(QString, shownTitle);
    struct Seen {
        QString title, text;
        bool parentless = false;
        Qt::WindowModality modality = Qt::NonModal;
        QMessageBox::Icon icon = QMessageBox::Information;
        QMessageBox::StandardButtons buttons;
    };
    auto seen = std::make_shared<Seen>();
    // The timer fires inside message()'s modal loop; the box is found as the active modal widget,
    // its state is copied, and clicking OK lets message() return.
    QTimer::singleShot(0, this, [seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        *seen = {box->windowTitle(),    box->text(), box->parentWidget() == nullptr,
                 box->windowModality(), box->icon(), box->standardButtons()};
        box->button(QMessageBox::Ok)->click();
    });

    QtDialogs dialogs;
    dialogs.message(QStringLiteral("请输入需要朗读的内容！"), title);
    QCOMPARE(seen->title, shownTitle);
    QCOMPARE(seen->text, QStringLiteral("请输入需要朗读的内容！"));
    QVERIFY(seen->parentless);
    QCOMPARE(seen->modality, Qt::ApplicationModal);
    QCOMPARE(seen->icon, QMessageBox::NoIcon);
    QCOMPARE(seen->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

QTEST_MAIN(WindowCommandsTest)
#include "WindowCommandsTest.moc"
