// The main window's fades and the close request.
#include "reading/Fades.h"

#include "speech/TextToSpeech.h"
#include "toolkit/Components.h"
#include "toolkit/Window.h"

#include <algorithm>

namespace reading {

namespace {

constexpr int kOpaque = 255;
constexpr int kFadeStep = 2;

} // namespace

WindowFader::WindowFader(QWidget& window, toolkit::Timer& 时钟1, toolkit::Timer& 时钟2,
                         std::function<void(int)> delay)
    : window_(&window), 时钟1_(时钟1), 时钟2_(时钟2),
      delay_(delay ? std::move(delay) : std::function<void(int)>(toolkit::Delay)) {}

void WindowFader::MakeTransparent() {
    if (window_)
        toolkit::SetOpacity(window_, 0);
}

void WindowFader::StartFadeIn() {
    时钟1_.setInterval(kFadeIntervalMilliseconds);
    fadeLevel_ = 0;
}

void WindowFader::FadeInTick() {
    if (fadeLevel_ >= kOpaque) {
        时钟1_.setInterval(0);
        return;
    }
    fadeLevel_ += kFadeStep;
    if (window_)
        toolkit::SetOpacity(window_, fadeLevel_);
}

void WindowFader::FadeOutTick() {
    if (fadeLevel_ <= 0)
        return;
    fadeLevel_ = std::max(fadeLevel_ - kFadeStep, 0);
    if (window_)
        toolkit::SetOpacity(window_, fadeLevel_);
}

bool WindowFader::CloseWithFade(speech::ETextToSpeech& speech) {
    if (closing_)
        return false;
    closing_ = true;
    speech.Stop();
    fadeLevel_ = kOpaque;
    时钟2_.setInterval(kFadeIntervalMilliseconds);
    // The window, and with it this fader, may be destroyed while the events of the wait run.
    const QPointer<QWidget> window = window_;
    const std::function<void(int)> delay = delay_;
    delay(kCloseDelayMilliseconds);
    return !window.isNull();
}

} // namespace reading
