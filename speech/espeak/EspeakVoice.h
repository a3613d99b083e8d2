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

// Turns a text file's bytes into text (TextKind::FileName).
using TextFileDecoder = std::function<QString(const QByteArray&)>;

class EspeakVoice final : public Voice {
public:
    // `voices`: the installed catalogue voices, the first one speaks until setVoice; `audio`: the
    // sound server. Create the voice on the thread that is to receive its events.
    EspeakVoice(Synthesizer& engine, std::vector<CatalogueVoice> voices,
                std::shared_ptr<PcmOutput> audio, TextFileDecoder decodeTextFile);
    ~EspeakVoice() override;
    EspeakVoice(const EspeakVoice&) = delete;
    EspeakVoice& operator=(const EspeakVoice&) = delete;

    bool setVoice(const QString& tokenId) override;
    bool setRate(int rate) override;
    // Requests are spoken one after another by the voice's thread.
    bool speak(const QString& text, TextKind kind) override;
    void stop() override;
    void waitUntilDone(int milliseconds) override;
    // Runs on the calling thread, ahead of speech under way, which pauses meanwhile.
    bool renderToFile(const QString& path, const QString& text, TextKind kind,
                      RenderProgress progress) override;
    SpeechError lastError() const override { return lastError_; }
    void setEventHandler(EventHandler handler) override;

private:
    struct Request {
        QString text;
        bool markup = false;
        CatalogueVoice voice;
        std::shared_ptr<PcmOutput> output;
        quint64 generation = 0;
    };
    enum class Outcome { Done, Stopped, OutputFailed };

    // The request for `text` into `output`; none when the text file cannot be read.
    std::optional<Request> makeRequest(const QString& text, TextKind kind,
                                       std::shared_ptr<PcmOutput> output);
    bool fail(SpeechError reason);
    // Renders on the calling thread.
    Outcome renderNow(const Request& request);
    void runQueue();
    // Raises the stream events; a queued request that fails raises SpeechFailed in place of the
    // stream end.
    Outcome render(const Request& request, bool queued);
    Outcome synthesizeText(const Request& request, const PcmOutput::StopCheck& stopped);
    void post(SpeechEventKind kind, SpeechError reason = SpeechError::None);

    Synthesizer& engine_;
    const std::vector<CatalogueVoice> voices_;
    const TextFileDecoder decodeTextFile_;
    std::unique_ptr<QObject> eventContext_; // lives on the creating thread; events go through it
    std::atomic<int> rate_{0};
    std::atomic<quint64> generation_{0};        // raised by every stop
    SpeechError lastError_ = SpeechError::None; // of the last speak or rendering

    std::mutex mutex_;
    std::condition_variable changed_;
    CatalogueVoice voice_;
    const std::shared_ptr<PcmOutput> audio_;
    EventHandler eventHandler_;
    std::deque<Request> queue_;
    std::shared_ptr<PcmOutput> speaking_; // output of the queued request under way
    int running_ = 0;                     // requests being rendered
    bool quit_ = false;
    std::thread worker_;
};

} // namespace speech
