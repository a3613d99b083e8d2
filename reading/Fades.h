// The main window's fade-in after start-up, its fade-out and the close request.
//
// The fader shares one opacity level (0 invisible .. 255 opaque) between the two fade timers and
// the close request. Timer ticks and clicks keep arriving while a close request waits.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace toolkit {
class Timer;
}

namespace speech {
class ETextToSpeech;
}

namespace reading {

class WindowFader {
public:
    // How long a close request keeps the window after stopping the speech.
    static constexpr int kCloseDelayMilliseconds = 1980;
    static constexpr int kFadeIntervalMilliseconds = 10;

    // `delay` waits while events keep flowing (toolkit::Delay when empty); tests pass a shorter
    // one. The fader must not outlive the timers; keeping all of them in the window does that.
    WindowFader(QWidget& window, toolkit::Timer& 时钟1, toolkit::Timer& 时钟2,
                std::function<void(int milliseconds)> delay = {});

    int fadeLevel() const { return fadeLevel_; }

    // Start-up, before the window is first shown: fully transparent.
    void MakeTransparent();
    // Start-up, after the welcome text: starts 时钟1 and the level at 0.
    void StartFadeIn();

    // Tick of 时钟1: two levels more opaque per tick; stops 时钟1 once opaque.
    void FadeInTick();
    // Tick of 时钟2: two levels less opaque per tick, down to 0.
    void FadeOutTick();

    // The close request. Stops the speech, starts the fade-out with 时钟2 and waits 1980 ms while
    // events keep flowing.
    //
    // Returns true when the window may now close: the caller accepts the close, once, and Qt
    // hides the window and destroys it (with Qt::WA_DeleteOnClose, or when its owner deletes it).
    // Returns false at once for a second request that arrives during the wait, and after the wait
    // when the window is already gone: the caller ignores that request. From the window:
    //
    //     void MainWindow::closeEvent(QCloseEvent* event) {
    //         if (fader_.CloseWithFade(speech_))
    //             event->accept();
    //         else
    //             event->ignore();
    //     }
    bool CloseWithFade(speech::ETextToSpeech& speech);

    bool isClosing() const { return closing_; }

private:
    QPointer<QWidget> window_;
    toolkit::Timer& 时钟1_;
    toolkit::Timer& 时钟2_;
    std::function<void(int)> delay_;
    int fadeLevel_ = 0;
    bool closing_ = false;
};

} // namespace reading
