// The main window's fade-in after start-up, its fade-out and the close request.
//
// The fader shares one opacity level (0 invisible .. 255 opaque) between the two fade timers and
// the close request. Timer ticks and clicks keep arriving while a close request waits.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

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

    // `closeDelayMilliseconds`: how long a close request keeps the window (tests pass less).
    // `applyOpacity`: whether the levels are applied to the window; where the window system has
    // no window opacity (toolkit::WindowSystemSetsOpacity) the window shows at full opacity from
    // the start, while the timers and the close wait run as everywhere.
    // The fader must not outlive the timers; keeping all of them in the window does that.
    WindowFader(QWidget& window, toolkit::Timer& 时钟1, toolkit::Timer& 时钟2,
                int closeDelayMilliseconds, bool applyOpacity);

    int fadeLevel() const { return fadeLevel_; }

    // Start-up, before the window is first shown: fully transparent.
    void MakeTransparent();
    // Start-up, after the welcome text: starts 时钟1 and the level at 0.
    void StartFadeIn();

    // Tick of 时钟1: two levels more opaque per tick; stops 时钟1 once opaque.
    void FadeInTick();
    // Tick of 时钟2: two levels less opaque per tick, down to 0.
    void FadeOutTick();

    // The window's close event. The first request stops the speech, starts the fade-out with
    // 时钟2 and a wait of the close delay, and returns false at once: the caller ignores the
    // event. When the wait is over the fader closes the window itself; that request returns true
    // and the caller accepts it, once, so Qt hides the window and destroys it (with
    // Qt::WA_DeleteOnClose, or when its owner deletes it). Requests during the wait return false.
    // From the window:
    //
    //     void MainWindow::closeEvent(QCloseEvent* event) {
    //         if (fader_.CloseWithFade(speech_))
    //             event->accept();
    //         else
    //             event->ignore();
    //     }
    bool CloseWithFade(speech::ETextToSpeech& speech);

    bool isClosing() const { return closing_ != Closing::No; }

private:
    void ApplyLevel(int level);
    void FinishClosing();

    enum class Closing { No, Waiting, Done };

    QPointer<QWidget> window_;
    toolkit::Timer& 时钟1_;
    toolkit::Timer& 时钟2_;
    const bool applyOpacity_;
    QTimer closeWait_;
    int fadeLevel_ = 0;
    Closing closing_ = Closing::No;
};

} // namespace reading
