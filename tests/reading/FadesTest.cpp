// The window's fade-in, fade-out and the close request with its wait.
#include "reading/Fades.h"
#include "fakes/FakeSpeechService.h"
#include "speech/TextToSpeech.h"
#include "toolkit/Components.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace {

int OpacityLevel(const QWidget& window) {
    return int(std::lround(window.windowOpacity() * 255.0));
}

// A main window as the program builds it: the timers and the fader are its own, and its close
// event goes through the fader.
class FadingWindow : public QWidget {
public:
    FadingWindow(speech::ETextToSpeech& speech, int closeDelay, bool applyOpacity = true)
        : speech_(speech), fader(*this, 时钟1, 时钟2, closeDelay, applyOpacity) {
        setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(&时钟1, &toolkit::Timer::tick, [this] { fader.FadeInTick(); });
        QObject::connect(&时钟2, &toolkit::Timer::tick, [this] { fader.FadeOutTick(); });
    }

    speech::ETextToSpeech& speech_;
    toolkit::Timer 时钟1;
    toolkit::Timer 时钟2;
    reading::WindowFader fader;
    int closeEvents = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++closeEvents;
        if (fader.CloseWithFade(speech_))
            event->accept();
        else
            event->ignore();
    }
};

// A fader over a plain window, driven tick by tick.
struct FaderRig {
    fakes::FakeSpeechService service;
    speech::ETextToSpeech speech{service};
    QWidget window;
    toolkit::Timer 时钟1;
    toolkit::Timer 时钟2;
    reading::WindowFader fader{window, 时钟1, 时钟2, 60000, true};
};

} // namespace

class FadesTest : public QObject {
    Q_OBJECT

private slots:
    void fadeInRisesToOpaqueAndStops();
    void fadeOutFallsToZero();
    void closeDuringFadeInStopsTheFadeIn();
    void closeStopsSpeechAndReturnsAtOnce();
    void windowClosesOnceAfterTheWait();
    void windowDestroyedDuringTheWait();
    void withoutWindowOpacityTheWindowShowsAtOnce();
};

void FadesTest::fadeInRisesToOpaqueAndStops() {
    QWidget window;
    toolkit::Timer 时钟1;
    toolkit::Timer 时钟2;
    reading::WindowFader fader(window, 时钟1, 时钟2, 1980, true);
    fader.MakeTransparent();
    QCOMPARE(OpacityLevel(window), 0);
    fader.StartFadeIn();
    QCOMPARE(时钟1.interval(), 10);
    QCOMPARE(fader.fadeLevel(), 0);

    QList<int> levels;
    QList<int> applied;
    while (时钟1.interval() != 0 && levels.size() < 1000) {
        fader.FadeInTick();
        levels << fader.fadeLevel();
        applied << OpacityLevel(window);
    }

    QList<int> expected;
    for (int level = 2; level <= 256; level += 2)
        expected << level;
    expected << 256; // the tick that stops the timer changes nothing
    QCOMPARE(levels, expected);
    expected.replace(127, 255);
    expected.replace(128, 255);
    QCOMPARE(applied, expected);
    QCOMPARE(时钟2.interval(), 0);
}

void FadesTest::fadeOutFallsToZero() {
    FaderRig rig;
    auto& [service, speech, window, 时钟1, 时钟2, fader] = rig;
    QVERIFY(!fader.CloseWithFade(speech));
    QCOMPARE(fader.fadeLevel(), 255);

    QList<int> applied;
    for (int tick = 0; tick < 130; ++tick) {
        fader.FadeOutTick();
        applied << OpacityLevel(window);
    }

    QList<int> expected;
    for (int level = 253; level >= 1; level -= 2)
        expected << level;
    while (expected.size() < 130)
        expected << 0;
    QCOMPARE(applied, expected);
    QCOMPARE(fader.fadeLevel(), 0);
    QCOMPARE(时钟2.interval(), 10);
}

void FadesTest::closeDuringFadeInStopsTheFadeIn() {
    FaderRig rig;
    auto& [service, speech, window, 时钟1, 时钟2, fader] = rig;
    fader.MakeTransparent();
    fader.StartFadeIn();
    for (int tick = 0; tick < 20; ++tick)
        fader.FadeInTick();
    QCOMPARE(OpacityLevel(window), 40);

    QVERIFY(!fader.CloseWithFade(speech));
    fader.FadeInTick();

    QCOMPARE(时钟1.interval(), 0);
    QCOMPARE(OpacityLevel(window), 40);
    fader.FadeOutTick();
    QCOMPARE(OpacityLevel(window), 253);
}

// The request stops the speech and starts the fade-out, then returns without handling any event
// in between: the wait runs in the program's own event loop, not in a loop of its own.
void FadesTest::closeStopsSpeechAndReturnsAtOnce() {
    fakes::FakeSpeechService service;
    service.speakingMilliseconds = 60000;
    speech::ETextToSpeech speech(service);
    speech.Create();
    QVERIFY(speech.Speak(0, QStringLiteral("long text")));
    QPointer<FadingWindow> window = new FadingWindow(speech, 50);
    window->show();
    bool queuedEventHandled = false;
    QTimer::singleShot(0, [&] { queuedEventHandled = true; });

    QVERIFY(!window->fader.CloseWithFade(speech));

    QVERIFY(!queuedEventHandled);
    QCOMPARE(service.voice()->stopCalls, 1);
    QVERIFY(!service.voice()->isSpeaking());
    QCOMPARE(window->时钟2.interval(), 10);
    QVERIFY(window->isVisible());
    QTRY_VERIFY(window.isNull());
}

// Close requests arriving while the first one waits (from the window system, from the program and
// straight at the fader) are ignored; the window closes by itself once the full wait is over, is
// destroyed once, and fades out meanwhile.
void FadesTest::windowClosesOnceAfterTheWait() {
    fakes::FakeSpeechService service;
    speech::ETextToSpeech speech(service);
    speech.Create();
    QPointer<FadingWindow> window = new FadingWindow(speech, 1980);
    int destroyed = 0;
    QObject::connect(window, &QObject::destroyed, [&] { ++destroyed; });
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->fader.StartFadeIn();
    QElapsedTimer sinceRequest;
    qint64 closedAfter = -1;
    QObject::connect(window, &QObject::destroyed, [&] { closedAfter = sinceRequest.elapsed(); });

    sinceRequest.start();
    QVERIFY(!window->close());
    QTest::qWait(200);
    QVERIFY(!window->close());
    window->windowHandle()->close();
    QVERIFY(!window->fader.CloseWithFade(speech));

    QVERIFY(window->isVisible());
    QVERIFY2(window->fader.fadeLevel() < 255, "时钟2 fades out during the wait");
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 10000);
    QTest::qWait(50);
    QCOMPARE(destroyed, 1);
    QVERIFY2(closedAfter >= 1980 - 5, qPrintable(QString::number(closedAfter)));
    QCOMPARE(service.voice()->stopCalls, 1);
}

// Something destroys the window while the close request waits: the wait's end finds nothing to
// close.
void FadesTest::windowDestroyedDuringTheWait() {
    fakes::FakeSpeechService service;
    speech::ETextToSpeech speech(service);
    QPointer<FadingWindow> window = new FadingWindow(speech, 50);
    QVERIFY(!window->close());
    delete window.data();
    QTest::qWait(120);
    QVERIFY(window.isNull());

    // A fader that outlives its window.
    FaderRig rig;
    auto* plain = new QWidget;
    reading::WindowFader fader(*plain, rig.时钟1, rig.时钟2, 20, true);
    QVERIFY(!fader.CloseWithFade(rig.speech));
    delete plain;
    QTest::qWait(60);
    QVERIFY(fader.isClosing());
}

// Where the window system has no window opacity, the window is opaque from the start, no opacity
// is ever asked for (Qt would warn at every step), and the close still waits before closing.
void FadesTest::withoutWindowOpacityTheWindowShowsAtOnce() {
    QTest::failOnWarning(QRegularExpression(QStringLiteral("opacity")));
    fakes::FakeSpeechService service;
    speech::ETextToSpeech speech(service);
    QPointer<FadingWindow> window = new FadingWindow(speech, 100, false);
    window->fader.MakeTransparent();
    window->fader.StartFadeIn();
    window->show();
    QCOMPARE(window->windowOpacity(), 1.0);
    QTRY_COMPARE(window->时钟1.interval(), 0);
    QCOMPARE(window->fader.fadeLevel(), 256);
    QCOMPARE(window->windowOpacity(), 1.0);

    QVERIFY(!window->close());
    QTest::qWait(30);
    QCOMPARE(window->windowOpacity(), 1.0);
    QVERIFY(!window.isNull());
    QTRY_VERIFY(window.isNull());
}

QTEST_MAIN(FadesTest)
#include "FadesTest.moc"
