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
                         int closeDelayMilliseconds, bool applyOpacity)
    : window_(&window), 时钟1_(时钟1), 时钟2_(时钟2), applyOpacity_(applyOpacity) {
    closeWait_.setSingleShot(true);
    closeWait_.setTimerType(Qt::PreciseTimer);
    closeWait_.setInterval(closeDelayMilliseconds);
    // The timeout is connected to a lambda capturing this, but closeWait_ is a member, so the
    // connection ends with the fader itself.
    QObject::connect(&closeWait_, &QTimer::timeout, [this] { FinishClosing(); });
}

void WindowFader::ApplyLevel(int level) {
    // window_ is a QPointer, so once the window has been destroyed this call does nothing.
    if (applyOpacity_ && window_)
        toolkit::SetOpacity(window_, level);
}

void WindowFader::MakeTransparent() {
    ApplyLevel(0);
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
    ApplyLevel(fadeLevel_);
}

void WindowFader::FadeOutTick() {
    if (fadeLevel_ <= 0)
        return;
    // The clamp keeps odd levels from going below zero: from 255 the level goes 253, 251, … 3, 1,
    // then max(-1, 0) = 0.
    fadeLevel_ = std::max(fadeLevel_ - kFadeStep, 0);
    ApplyLevel(fadeLevel_);
}

bool WindowFader::CloseWithFade(speech::ETextToSpeech& speech) {
    // Clicks during the wait see Waiting and are refused; the fader's own close() later sees Done
    // and goes through.
    switch (closing_) {
    case Closing::Done:
        return true;
    case Closing::Waiting:
        return false;
    case Closing::No:
        break;
    }
    closing_ = Closing::Waiting;
    speech.Stop();
    // The fade-out always starts from fully opaque, whatever level the fade-in had reached.
    fadeLevel_ = kOpaque;
    时钟2_.setInterval(kFadeIntervalMilliseconds);
    closeWait_.start();
    return false;
}

void WindowFader::FinishClosing() {
    // This must be set before close(), because close() raises the close event again and only Done
    // makes CloseWithFade return true.
    closing_ = Closing::Done;
    if (window_)
        window_->close();
}

} // namespace reading
