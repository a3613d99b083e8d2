// The sound server (PulseAudio protocol, also served by PipeWire) as a voice's output.
//
// One connection per voice, made when speech is first asked for and made again after the server
// went away; one low-latency playback stream per utterance, so that a stop is heard at once and
// an idle voice holds no stream.
#pragma once

#include "speech/audio/AudioFormat.h"
#include "speech/audio/PcmOutput.h"

#include <QByteArray>

#include <atomic>
#include <chrono>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

namespace speech {

class PulseOutput final : public PcmOutput {
public:
    PulseOutput(const AudioFormat& format, const QString& clientName);
    ~PulseOutput() override;
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    bool paced() const override { return true; }
    // Connects to the server if not connected; gives up after half a second.
    bool prepare() override;
    // Gives up when the server has not opened the stream within a second.
    bool begin(const StopCheck& stopped) override;
    bool write(const qint16* samples, qsizetype count, const StopCheck& stopped) override;
    void end(const StopCheck& stopped) override;
    void interrupt() override;
    SpeechError failure() const override { return failure_.load(); }

private:
    class Lock;
    template <typename Done> bool waitLocked(const Done& done, std::chrono::milliseconds timeout);
    bool contextReady() const;
    bool streamUsable() const;
    void dropContextLocked();
    void closeStreamLocked();
    void reportLostLocked();
    void reportNotAnswering(const char* when, std::chrono::milliseconds waited);

    static void OnContextState(pa_context* context, void* self);
    static void OnStreamEvent(pa_stream* stream, void* self);
    static void OnStreamWritable(pa_stream* stream, size_t bytes, void* self);
    static void OnDrained(pa_stream* stream, int success, void* self);

    AudioFormat format_;
    QByteArray clientName_;
    pa_threaded_mainloop* loop_ = nullptr;
    bool loopRunning_ = false;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    bool drained_ = false;
    bool lostReported_ = false;
    std::atomic<SpeechError> failure_{SpeechError::None};
};

} // namespace speech
