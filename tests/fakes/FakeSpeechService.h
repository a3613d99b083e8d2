// A speech service for tests: scripted voice tokens, and voices that record every call, "speak"
// for a fixed time and raise stream start and end events from the event loop.
//
// Configure the service (tokens, failure switches, speaking time) before or after the speech
// object creates its voice; the switches are read at each call. The service must outlive its
// voices and their wave file streams.
#pragma once

#include "speech/SpeechService.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QStringList>

namespace fakes {

class FakeSpeechService;

// An output: the sound server ("speakers") or a wave file named by its path.
class FakeOutputStream : public speech::OutputStream {
public:
    // `onComplete` answers complete(); without it the stream completes successfully. `onDiscard`
    // hears discard().
    FakeOutputStream(QString name, speech::AudioFormat format,
                     std::function<bool()> onComplete = {}, std::function<void()> onDiscard = {})
        : name_(std::move(name)), format_(format), onComplete_(std::move(onComplete)),
          onDiscard_(std::move(onDiscard)) {}
    speech::AudioFormat format() const override { return format_; }
    // A wave file stream that completes successfully writes its file, as a real one does: a
    // 16-bit PCM wave file in its format holding a silent sample for each character spoken into it
    // (none for an empty text). False when the file cannot be written.
    bool complete() override;
    void discard() override {
        if (onDiscard_)
            onDiscard_();
    }
    void setProgressHandler(ProgressHandler handler) override { progress_ = std::move(handler); }
    const QString& name() const { return name_; }
    // Makes the stream a wave file written under its name on completion.
    void writeWaveFileOnCompletion() { waveFile_ = true; }
    // Characters spoken into the stream so far.
    void addSpokenCharacters(qsizetype count) { spokenCharacters_ += count; }
    // Tells the progress handler; true when there is none.
    bool reportProgress(qsizetype done, qsizetype total) {
        return !progress_ || progress_(done, total);
    }

private:
    QString name_;
    speech::AudioFormat format_;
    std::function<bool()> onComplete_;
    std::function<void()> onDiscard_;
    ProgressHandler progress_;
    bool waveFile_ = false;
    qsizetype spokenCharacters_ = 0;
};

class FakeVoice : public speech::Voice {
public:
    struct SpeakCall {
        std::optional<QString> text;
        unsigned flags;
        QString output; // name of the output the call spoke to
    };
    struct WaveBind {
        QString path;
        speech::AudioFormat format;
    };
    struct WaveCompletion {
        QString path;
        QString output; // name of the voice's output when the file was completed
    };

    explicit FakeVoice(FakeSpeechService& service);
    ~FakeVoice() override;

    bool setVoice(const QString& tokenId) override;
    bool speak(const std::optional<QString>& text, unsigned flags) override;
    speech::SpeechError lastError() const override { return lastError_; }
    void waitUntilDone(int milliseconds) override;
    bool setRate(int rate) override;
    std::shared_ptr<speech::OutputStream> outputStream() override;
    std::shared_ptr<speech::OutputStream> bindWaveFile(const QString& path,
                                                       const speech::AudioFormat& format) override;
    bool setOutput(std::shared_ptr<speech::OutputStream> stream) override;
    void setEventHandler(EventHandler handler) override;

    // Raises an event now, as the service would from its event loop.
    void emitEvent(int eventId, speech::SpeechError reason = speech::SpeechError::None);

    // What the voice was asked, in order.
    QStringList setVoiceCalls;
    std::vector<SpeakCall> speakCalls;
    std::vector<int> rateCalls;
    std::vector<int> waitCalls;
    std::vector<WaveBind> waveBinds;
    std::vector<WaveCompletion> waveCompletions;
    std::vector<QString> waveDiscards;   // paths of the wave files given up
    std::vector<QString> setOutputCalls; // output names

    // The voice's state.
    QString selectedVoice() const; // "" while the service's default voice speaks
    int rate() const { return rate_; }
    QString outputName() const { return output_->name(); }
    bool isSpeaking() const;
    QString lastSpokenText() const; // text of the last speak call that had one
    int purgeCount() const;         // speak calls with kSpeakPurgeBeforeSpeak and no text

private:
    void scheduleEvent(int eventId, qint64 inMilliseconds,
                       speech::SpeechError reason = speech::SpeechError::None);

    FakeSpeechService& service_;
    EventHandler handler_;
    speech::SpeechError lastError_ = speech::SpeechError::None;
    std::shared_ptr<FakeOutputStream> output_;
    int rate_ = 0;
    QDeadlineTimer speakingUntil_; // expired when not speaking
    // Pending events die with it: replaced on purge, destroyed with the voice.
    std::unique_ptr<QObject> timerContext_ = std::make_unique<QObject>();
};

class FakeSpeechService : public speech::SpeechService {
public:
    static constexpr speech::AudioFormat kSpeakerFormat{22050, 1, 16};

    std::unique_ptr<speech::Voice> createVoice() override;
    std::optional<std::vector<speech::VoiceToken>> voiceTokens() override;

    // A readable token with a default description and, optionally, descriptions by language key.
    void addVoice(const QString& id, const QString& defaultDescription,
                  const QMap<QString, QString>& byLanguage = {});

    // Scripted service.
    std::vector<speech::VoiceToken> tokens;
    bool enumerationFails = false;
    bool createVoiceFails = false;

    // Switches read by every voice at each call.
    int speakingMilliseconds = 200; // how long an asynchronous speak lasts
    bool speakFails = false;
    speech::SpeechError speakError = speech::SpeechError::NoSoundServer; // why speak fails
    // Asynchronous speech that starts and then breaks off halfway with this reason: a stream start,
    // then kSpeechFailed in place of the stream end.
    std::optional<speech::SpeechError> speechBreaksOff;
    bool setVoiceFails = false;
    bool setRateFails = false;
    bool bindFails = false; // also when the wave file's folder does not exist, as for a real one
    bool outputUnreadable = false;
    bool setOutputFails = false;
    bool waveFileIncomplete = false; // wave files report on completion that a write failed

    // The voice alive now (null when none), and how many were created.
    FakeVoice* voice() const { return voice_; }
    int voicesCreated() const { return voicesCreated_; }

private:
    friend class FakeVoice;
    FakeVoice* voice_ = nullptr;
    int voicesCreated_ = 0;
};

} // namespace fakes
