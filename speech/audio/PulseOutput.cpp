// PulseAudio client over a threaded main loop: every call into libpulse holds the loop's lock,
// and waits sleep on the loop's condition, woken by the server's callbacks, by interrupt() and by
// a timer, so that nothing waits longer than its timeout.
#include "speech/audio/PulseOutput.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <QDebug>

#include <csignal>
#include <ctime>

#include <algorithm>

namespace speech {
namespace {

using std::chrono::milliseconds;

// A server that takes the connection but does not answer (stopped, or frozen) fails speaking
// within these two: half a second to connect, a second to open a stream.
constexpr milliseconds kConnectTimeout{500};
constexpr milliseconds kStreamTimeout{1000};
// How long the server may take no sound, its sink not suspended, before the stream counts as
// broken.
constexpr milliseconds kStallTimeout{3000};
// Sound buffered at the server: small, so that a stop is heard at once.
constexpr pa_usec_t kTargetLatency = 60 * PA_USEC_PER_MSEC;

struct Timer {
    pa_threaded_mainloop* loop;
    bool expired = false;
};

void OnTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
    auto* timer = static_cast<Timer*>(userdata);
    timer->expired = true;
    pa_threaded_mainloop_signal(timer->loop, 0);
}

// The client library maps a shared-memory pool of 64 MiB for each connection. Under a smaller
// file-size limit that mapping raises SIGXFSZ, which ends the process; with the signal blocked it
// fails instead, and the library falls back to private memory. While this lives, the calling
// thread blocks the signal (threads it starts meanwhile keep it blocked); a signal raised
// meanwhile is taken off the thread before its mask is restored.
class FileSizeSignalBlocked {
public:
    FileSizeSignalBlocked() {
        sigemptyset(&signal_);
        sigaddset(&signal_, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &signal_, &previous_);
    }
    ~FileSizeSignalBlocked() {
        if (sigismember(&previous_, SIGXFSZ) == 1) {
            return;
        }
        const timespec noWait{0, 0};
        while (sigtimedwait(&signal_, nullptr, &noWait) == SIGXFSZ) {
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    FileSizeSignalBlocked(const FileSizeSignalBlocked&) = delete;
    FileSizeSignalBlocked& operator=(const FileSizeSignalBlocked&) = delete;

private:
    sigset_t signal_;
    sigset_t previous_;
};

void Release(pa_operation* operation) {
    if (operation != nullptr) {
        pa_operation_unref(operation);
    }
}

} // namespace

class PulseOutput::Lock {
public:
    explicit Lock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~Lock() { pa_threaded_mainloop_unlock(loop_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

PulseOutput::PulseOutput(const AudioFormat& format, const QString& clientName)
    : format_(format), clientName_(clientName.toUtf8()) {
    loop_ = pa_threaded_mainloop_new();
}

PulseOutput::~PulseOutput() {
    if (loop_ == nullptr) {
        return;
    }
    if (loopRunning_) {
        {
            const Lock lock(loop_);
            closeStreamLocked();
            dropContextLocked();
        }
        pa_threaded_mainloop_stop(loop_);
    }
    pa_threaded_mainloop_free(loop_);
}

bool PulseOutput::prepare() {
    if (loop_ == nullptr) {
        failure_ = SpeechError::NoSoundServer;
        qWarning("Cannot talk to the sound server: out of memory");
        return false;
    }
    const FileSizeSignalBlocked poolMayFail;
    if (!loopRunning_) {
        if (pa_threaded_mainloop_start(loop_) < 0) {
            failure_ = SpeechError::NoSoundServer;
            qWarning("Cannot talk to the sound server: no thread for it");
            return false;
        }
        loopRunning_ = true;
    }
    const Lock lock(loop_);
    if (contextReady()) {
        return true;
    }
    dropContextLocked();
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), clientName_.constData());
    if (context_ == nullptr) {
        failure_ = SpeechError::NoSoundServer;
        qWarning("Cannot talk to the sound server: out of memory");
        return false;
    }
    pa_context_set_state_callback(context_, &PulseOutput::OnContextState, this);
    bool settled = false;
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        settled = waitLocked(
            [this] {
                const pa_context_state_t state = pa_context_get_state(context_);
                return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
            },
            kConnectTimeout);
    }
    if (contextReady()) {
        lostReported_ = false;
        return true;
    }
    const int error = pa_context_errno(context_);
    if (settled || error != PA_OK) {
        failure_ = SpeechError::NoSoundServer;
        qWarning("No sound server: %s", pa_strerror(error));
    } else {
        reportNotAnswering("to the connection", kConnectTimeout);
    }
    dropContextLocked();
    return false;
}

bool PulseOutput::begin(const StopCheck& stopped) {
    if (!loopRunning_) {
        return false;
    }
    const Lock lock(loop_);
    closeStreamLocked();
    if (!contextReady()) {
        reportLostLocked();
        return false;
    }
    const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, static_cast<uint32_t>(format_.sampleRate),
                                      static_cast<uint8_t>(format_.channels)};
    stream_ = pa_stream_new(context_, "Speech", &sampleFormat, nullptr);
    if (stream_ == nullptr) {
        reportLostLocked();
        return false;
    }
    pa_stream_set_state_callback(stream_, &PulseOutput::OnStreamEvent, this);
    pa_stream_set_write_callback(stream_, &PulseOutput::OnStreamWritable, this);
    const auto unset = static_cast<uint32_t>(-1);
    const auto target = static_cast<uint32_t>(pa_usec_to_bytes(kTargetLatency, &sampleFormat));
    const pa_buffer_attr buffer{unset, target, unset, unset, unset};
    if (pa_stream_connect_playback(stream_, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY, nullptr,
                                   nullptr) < 0) {
        reportLostLocked();
        closeStreamLocked();
        return false;
    }
    waitLocked(
        [&] {
            const pa_stream_state_t state = pa_stream_get_state(stream_);
            return stopped() || state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        },
        kStreamTimeout);
    if (!streamUsable()) {
        const bool unanswered =
            contextReady() && pa_stream_get_state(stream_) == PA_STREAM_CREATING;
        if (stopped()) {
            // A stop is no failure.
        } else if (unanswered) {
            reportNotAnswering("when asked for a stream", kStreamTimeout);
        } else {
            reportLostLocked();
        }
        closeStreamLocked();
        return false;
    }
    return true;
}

bool PulseOutput::write(const qint16* samples, qsizetype count, const StopCheck& stopped) {
    if (!loopRunning_) {
        return false;
    }
    const Lock lock(loop_);
    const auto* data = reinterpret_cast<const uint8_t*>(samples);
    size_t left = static_cast<size_t>(count) * sizeof(qint16);
    const size_t frame = static_cast<size_t>(format_.channels) * sizeof(qint16);
    while (left > 0) {
        if (stopped()) {
            return false;
        }
        if (!streamUsable()) {
            reportLostLocked();
            return false;
        }
        size_t writable = pa_stream_writable_size(stream_);
        writable -= writable % frame;
        if (writable == 0) {
            const bool moved = waitLocked(
                [&] {
                    return stopped() || !streamUsable() ||
                           pa_stream_writable_size(stream_) >= frame;
                },
                kStallTimeout);
            // A suspended sink takes sound again when it resumes; any other stall is a server
            // that stopped working.
            if (!moved && pa_stream_is_suspended(stream_) != 1) {
                failure_ = SpeechError::SoundServerNotAnswering;
                qWarning("The sound server stopped taking sound");
                return false;
            }
            continue;
        }
        const size_t bytes = std::min(writable, left);
        if (pa_stream_write(stream_, data, bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            reportLostLocked();
            return false;
        }
        data += bytes;
        left -= bytes;
    }
    return true;
}

void PulseOutput::end(const StopCheck& stopped) {
    if (!loopRunning_) {
        return;
    }
    const Lock lock(loop_);
    if (stream_ != nullptr && !stopped() && streamUsable()) {
        drained_ = false;
        pa_operation* drain = pa_stream_drain(stream_, &PulseOutput::OnDrained, this);
        waitLocked([&] { return drained_ || stopped() || !streamUsable(); }, kStallTimeout);
        if (drain != nullptr && pa_operation_get_state(drain) == PA_OPERATION_RUNNING) {
            pa_operation_cancel(drain);
        }
        Release(drain);
    }
    closeStreamLocked();
}

void PulseOutput::interrupt() {
    if (!loopRunning_) {
        return;
    }
    const Lock lock(loop_);
    if (streamUsable()) {
        Release(pa_stream_flush(stream_, nullptr, nullptr));
    }
    pa_threaded_mainloop_signal(loop_, 0);
}

template <typename Done> bool PulseOutput::waitLocked(const Done& done, milliseconds timeout) {
    if (done() || context_ == nullptr) {
        return done();
    }
    Timer timer{loop_};
    const pa_usec_t delay = static_cast<pa_usec_t>(timeout.count()) * PA_USEC_PER_MSEC;
    pa_time_event* event =
        pa_context_rttime_new(context_, pa_rtclock_now() + delay, &OnTimer, &timer);
    while (!done() && !timer.expired) {
        pa_threaded_mainloop_wait(loop_);
    }
    if (event != nullptr) {
        pa_threaded_mainloop_get_api(loop_)->time_free(event);
    }
    return done();
}

bool PulseOutput::contextReady() const {
    return context_ != nullptr && pa_context_get_state(context_) == PA_CONTEXT_READY;
}

bool PulseOutput::streamUsable() const {
    return contextReady() && stream_ != nullptr && pa_stream_get_state(stream_) == PA_STREAM_READY;
}

void PulseOutput::dropContextLocked() {
    if (context_ == nullptr) {
        return;
    }
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
}

void PulseOutput::closeStreamLocked() {
    if (stream_ == nullptr) {
        return;
    }
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) {
        pa_stream_disconnect(stream_);
    }
    pa_stream_unref(stream_);
    stream_ = nullptr;
}

void PulseOutput::reportNotAnswering(const char* when, milliseconds waited) {
    failure_ = SpeechError::SoundServerNotAnswering;
    qWarning("The sound server does not answer: no reply %s within %lld ms", when,
             static_cast<long long>(waited.count()));
}

void PulseOutput::reportLostLocked() {
    failure_ = SpeechError::SoundServerLost;
    if (lostReported_) {
        return;
    }
    lostReported_ = true;
    const int error =
        context_ != nullptr ? pa_context_errno(context_) : PA_ERR_CONNECTIONTERMINATED;
    qWarning("Lost the sound server: %s", pa_strerror(error));
}

void PulseOutput::OnContextState(pa_context*, void* self) {
    pa_threaded_mainloop_signal(static_cast<PulseOutput*>(self)->loop_, 0);
}

void PulseOutput::OnStreamEvent(pa_stream*, void* self) {
    pa_threaded_mainloop_signal(static_cast<PulseOutput*>(self)->loop_, 0);
}

void PulseOutput::OnStreamWritable(pa_stream*, size_t, void* self) {
    pa_threaded_mainloop_signal(static_cast<PulseOutput*>(self)->loop_, 0);
}

void PulseOutput::OnDrained(pa_stream*, int, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    output->drained_ = true;
    pa_threaded_mainloop_signal(output->loop_, 0);
}

} // namespace speech
