// A speech service for tests: scripted voice tokens, and voices that record every call, "speak"
// for a fixed time and raise stream start and end events from the event loop.
//
// Configure the service (tokens, failure switches, speaking time) before or after the speech
// object creates its voice; the switches are read at each call.
#pragma once

#include "speech/SpeechService.h"
#include "speech/audio/AudioFormat.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QStringList>

namespace fakes {

class FakeSpeechService;

class FakeVoice : public speech::Voice {
public:
    struct SpeakCall {
        QString text;
        speech::TextKind kind;
    };
    struct RenderCall {
        QString path;
        QString text;
        speech::TextKind kind;
    };

    explicit FakeVoice(FakeSpeechService& service);
    ~FakeVoice() override;

    bool setVoice(const QString& tokenId) override;
    bool setRate(int rate) override;
    bool speak(const QString& text, speech::TextKind kind) override;
    void stop() override;
    void waitUntilDone(int milliseconds) override;
    // Rendered at once: tells the progress handler of the start and the end of the text, then
    // writes a 16-bit PCM wave file in kFileFormat holding a silent sample for each character.
    bool renderToFile(const QString& path, const QString& text, speech::TextKind kind,
                      speech::RenderProgress progress) override;
    speech::SpeechError lastError() const override { return lastError_; }
    void setEventHandler(EventHandler handler) override;

    // Raises an event now, as the service would from its event loop.
    void emitEvent(speech::SpeechEventKind kind,
                   speech::SpeechError reason = speech::SpeechError::None);

    // What the voice was asked, in order.
    QStringList setVoiceCalls;
    std::vector<SpeakCall> speakCalls;
    std::vector<RenderCall> renderCalls;
    std::vector<int> rateCalls;
    std::vector<int> waitCalls;
    int stopCalls = 0;

    // The voice's state.
    QString selectedVoice() const; // "" while the service's default voice speaks
    int rate() const { return rate_; }
    bool isSpeaking() const;
    QString lastSpokenText() const; // text of the last speak call

private:
    bool fail(speech::SpeechError reason);
    void scheduleEvent(speech::SpeechEventKind kind, qint64 inMilliseconds,
                       speech::SpeechError reason = speech::SpeechError::None);

    FakeSpeechService& service_;
    EventHandler handler_;
    speech::SpeechError lastError_ = speech::SpeechError::None;
    int rate_ = 0;
    QDeadlineTimer speakingUntil_; // expired when not speaking
    // Pending events die with it: replaced on stop, destroyed with the voice.
    std::unique_ptr<QObject> timerContext_ = std::make_unique<QObject>();
};

class FakeSpeechService : public speech::SpeechService {
public:
    static constexpr speech::AudioFormat kFileFormat{22050, 1, 16};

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
    bool speakFails = false;        // speak and renderToFile refuse the text with speakError
    speech::SpeechError speakError = speech::SpeechError::NoSoundServer;
    // Speech that starts and then breaks off halfway with this reason: a stream start, then
    // SpeechFailed in place of the stream end.
    std::optional<speech::SpeechError> speechBreaksOff;
    bool setVoiceFails = false;
    bool setRateFails = false;
    // Sound files cannot be created, as when their folder does not exist (also refused).
    bool fileCannotBeCreated = false;
    bool fileIncomplete = false; // renderings fail after the text, as on a full disk

    // The voice alive now (null when none), and how many were created.
    FakeVoice* voice() const { return voice_; }
    int voicesCreated() const { return voicesCreated_; }

private:
    friend class FakeVoice;
    FakeVoice* voice_ = nullptr;
    int voicesCreated_ = 0;
};

} // namespace fakes
