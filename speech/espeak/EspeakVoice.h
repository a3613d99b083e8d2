// A voice over the espeak-ng engine: speaks on a thread of its own, stops at once, changes rate
// between clauses, and writes to the sound server or a wave file.
#pragma once

#include "speech/SpeechService.h"
#include "speech/audio/PcmOutput.h"
#include "speech/espeak/Synthesizer.h"
#include "speech/espeak/VoiceCatalogue.h"

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace speech {

// Turns a text file's bytes into text (kSpeakIsFilename).
using TextFileDecoder = std::function<QString(const QByteArray&)>;

class EspeakVoice final : public Voice {
public:
    // `voices`: the installed catalogue voices, the first one speaks until setVoice; `audio`: the
    // default output. Create the voice on the thread that is to receive its events.
    EspeakVoice(Synthesizer& engine, std::vector<CatalogueVoice> voices,
                std::shared_ptr<PcmOutput> audio, TextFileDecoder decodeTextFile);
    ~EspeakVoice() override;
    EspeakVoice(const EspeakVoice&) = delete;
    EspeakVoice& operator=(const EspeakVoice&) = delete;

    bool setVoice(const QString& tokenId) override;
    // Asynchronous requests are spoken one after another by the voice's thread. A synchronous
    // request into a wave file runs at once on the calling thread, ahead of speech under way,
    // which pauses meanwhile; a synchronous request to the sound server waits its turn.
    bool speak(const std::optional<QString>& text, unsigned flags) override;
    SpeechError lastError() const override { return lastError_; }
    void waitUntilDone(int milliseconds) override;
    bool setRate(int rate) override;
    std::shared_ptr<OutputStream> outputStream() override;
    // Only the engine's own format (16-bit mono PCM at its sample rate) can be written.
    std::shared_ptr<OutputStream> bindWaveFile(const QString& path,
                                               const AudioFormat& format) override;
    bool setOutput(std::shared_ptr<OutputStream> stream) override;
    void setEventHandler(EventHandler handler) override;

private:
    struct Request {
        QString text;
        bool markup = false;
        CatalogueVoice voice;
        std::shared_ptr<PcmOutput> output;
        quint64 generation = 0;
        quint64 serial = 0;
    };
    enum class Outcome { Done, Stopped, OutputFailed };

    std::optional<Request> makeRequest(const QString& text, unsigned flags);
    bool failSpeak(SpeechError reason);
    // Renders on the calling thread.
    Outcome renderNow(const Request& request);
    // Hands the request to the voice's thread; with `wait`, returns when it has been spoken.
    void enqueue(Request request, bool wait);
    void purge();
    void runQueue();
    // Raises the stream events; a queued request that fails raises kSpeechFailed in place of the
    // stream end.
    Outcome render(const Request& request, bool queued);
    Outcome synthesizeText(const Request& request, const PcmOutput::StopCheck& stopped);
    void post(int eventId, SpeechError reason = SpeechError::None);

    Synthesizer& engine_;
    const std::vector<CatalogueVoice> voices_;
    const TextFileDecoder decodeTextFile_;
    std::unique_ptr<QObject> eventContext_; // lives on the creating thread; events go through it
    std::atomic<int> rate_{0};
    std::atomic<quint64> generation_{0};        // raised by every purge
    SpeechError lastError_ = SpeechError::None; // of the last speak call

    std::mutex mutex_;
    std::condition_variable changed_;
    CatalogueVoice voice_;
    std::shared_ptr<PcmOutput> output_;
    EventHandler eventHandler_;
    std::deque<Request> queue_;
    std::shared_ptr<PcmOutput> speaking_; // output of the queued request under way
    int running_ = 0;                     // requests being rendered
    quint64 lastSerial_ = 0;
    quint64 finishedSerial_ = 0;
    bool quit_ = false;
    std::thread worker_;
};

} // namespace speech
