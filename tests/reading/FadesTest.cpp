// The window's fade-in, fade-out and the close request with its wait.
#include "reading/Fades.h"
#include "fakes/FakeSpeechService.h"
#include "speech/TextToSpeech.h"
#include "toolkit/Components.h"
#include "toolkit/Window.h"

#include <QCloseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cmath>

namespace {

int OpacityLevel(const QWidget& window) {
    return int(std::lround(window.windowOpacity() * 255.0));
}

// A main window as the program builds it: the timers and the fader are its own, and its close
// event goes through the fader. `wait` is run as the close request's wait.
class FadingWindow : public QWidget {
public:
    FadingWindow(speech::ETextToSpeech& speech, std::function<void(int)> wait)
        : speech_(speech), fader(*this, 时钟1, 时钟2, std::move(wait)) {
        setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(&时钟1, &toolkit::Timer::tick, [this] { fader.FadeInTick(); });
        QObject::connect(&时钟2, &toolkit::Timer::tick, [this] { fader.FadeOutTick(); });
    }

    speech::ETextToSpeech& speech_;
    toolkit::Timer 时钟1;
    toolkit::Timer 时钟2;
    reading::WindowFader fader;

protected:
    void closeEvent(QCloseEvent* event) override {
        if (fader.CloseWithFade(speech_))
            event->accept();
        else
            event->ignore();
    }
};

// A fader over a plain window, whose close request does not wait.
struct FaderRig {
    fakes::FakeSpeechService service;
    speech::ETextToSpeech speech{service};
    QWidget window;
    toolkit::Timer 时钟1;
    toolkit::Timer 时钟2;
    reading::WindowFader fader{window, 时钟1, 时钟2, [](int) {}};
};

} // namespace

class FadesTest : public QObject {
    Q_OBJECT

private slots:
    void fadeInRisesToOpaqueAndStops();
    void fadeOutFallsToZero();
    void closeDuringFadeInStopsTheFadeIn();
    void closeStopsSpeechAndWaits();
    void secondCloseDuringTheWaitIsIgnored();
    void windowDestroyedDuringTheWait();
};

void FadesTest::fadeInRisesToOpaqueAndStops() {
    QWidget window;
    toolkit::Timer 时钟1;
    toolkit::Timer 时钟2;
    reading::WindowFader fader(window, 时钟1, 时钟2, [](int) {});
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
    QVERIFY(fader.CloseWithFade(speech));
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

    QVERIFY(fader.CloseWithFade(speech));
    fader.FadeInTick();

    QCOMPARE(时钟1.interval(), 0);
    QCOMPARE(OpacityLevel(window), 40);
    fader.FadeOutTick();
    QCOMPARE(OpacityLevel(window), 253);
}

void FadesTest::closeStopsSpeechAndWaits() {
    fakes::FakeSpeechService service;
    service.speakingMilliseconds = 60000;
    speech::ETextToSpeech speech(service);
    speech.Create();
    QVERIFY(speech.Speak(0, QStringLiteral("long text")));
    QList<int> waits;
    int purgesDuringWait = -1;
    int fadeOutIntervalDuringWait = -1;
    QWidget window;
    toolkit::Timer 时钟1;
    toolkit::Timer 时钟2;
    reading::WindowFader fader(window, 时钟1, 时钟2, [&](int milliseconds) {
        waits << milliseconds;
        purgesDuringWait = service.voice()->purgeCount();
        fadeOutIntervalDuringWait = 时钟2.interval();
    });

    QVERIFY(fader.CloseWithFade(speech));

    QCOMPARE(waits, QList<int>{1980});
    QCOMPARE(purgesDuringWait, 1);
    QVERIFY(!service.voice()->isSpeaking());
    QCOMPARE(fadeOutIntervalDuringWait, 10);
}

// Close requests arriving while the first one waits: from the window system, from the program,
// and straight at the fader. The window closes and is destroyed once.
void FadesTest::secondCloseDuringTheWaitIsIgnored() {
    fakes::FakeSpeechService service;
    speech::ETextToSpeech speech(service);
    speech.Create();
    bool secondFaderRequest = true;
    int levelAfterWait = -1;
    QPointer<FadingWindow> window;
    window = new FadingWindow(speech, [&](int) {
        QTimer::singleShot(5, [&] {
            window->close();
            window->windowHandle()->close();
            secondFaderRequest = window->fader.CloseWithFade(speech);
        });
        toolkit::Delay(200);
        levelAfterWait = window->fader.fadeLevel();
    });
    int destroyed = 0;
    QObject::connect(window, &QObject::destroyed, [&] { ++destroyed; });
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->fader.StartFadeIn();

    window->close();

    QVERIFY(!secondFaderRequest);
    QVERIFY2(levelAfterWait >= 0 && levelAfterWait < 255, "时钟2 fades out during the wait");
    QTRY_VERIFY(window.isNull());
    QTest::qWait(50);
    QCOMPARE(destroyed, 1);
    QCOMPARE(service.voice()->purgeCount(), 1);
}

// Something destroys the window while the close request waits: the request must not touch it.
void FadesTest::windowDestroyedDuringTheWait() {
    fakes::FakeSpeechService service;
    speech::ETextToSpeech speech(service);
    QPointer<FadingWindow> window;
    window = new FadingWindow(speech, [&](int) {
        QTimer::singleShot(5, [&] { delete window.data(); });
        toolkit::Delay(100);
    });
    window->setAttribute(Qt::WA_DeleteOnClose, false);

    QVERIFY(!window->fader.CloseWithFade(speech));
    QVERIFY(window.isNull());
}

QTEST_MAIN(FadesTest)
#include "FadesTest.moc"
