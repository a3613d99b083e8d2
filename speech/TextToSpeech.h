// The speech object: the program's one road to the speech service.
//
// It wraps one voice. Every command except Create, Destroy and Recreate reports false (ListVoices
// an empty list) while the object is not created, so callers need no separate test.
#pragma once

#include "speech/SpeechService.h"

#include <QEvent>
#include <QPointer>
#include <QStringList>

#include <memory>

class QObject;

namespace speech {

// Sent synchronously to the event target for every speech event; reason() says why speech failed
// (SpeechFailed) and is None for the other events.
class SpeechEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 0x75);
    explicit SpeechEvent(SpeechEventKind kind, SpeechError reason = SpeechError::None)
        : QEvent(kType), kind_(kind), reason_(reason) {}
    SpeechEventKind kind() const { return kind_; }
    SpeechError reason() const { return reason_; }

private:
    SpeechEventKind kind_;
    SpeechError reason_;
};

// The user-interface language as a Windows language id (zh_CN 0x0804, en_US 0x0409).
quint16 UserInterfaceLanguage();

// Keywords that make a voice the default one.
inline const QString kDefaultVoiceKeywords[] = {QStringLiteral("chinese"), QStringLiteral("中文")};

class ETextToSpeech {
public:
    explicit ETextToSpeech(SpeechService& service, quint16 (*languageId)() = UserInterfaceLanguage);
    ~ETextToSpeech();
    ETextToSpeech(const ETextToSpeech&) = delete;
    ETextToSpeech& operator=(const ETextToSpeech&) = delete;

    void Create();
    void Destroy();
    void Recreate();
    bool IsCreated() const;

    // Voice descriptions in the service's order; "" for a voice whose description cannot be read.
    QStringList ListVoices();
    // Selects the first voice whose description equals `description` exactly.
    bool SelectVoice(const QString& description);
    // Selects the first voice whose description contains a default-voice keyword (any case).
    void DefaultVoiceRule();

    bool SetRate(int rate);
    // mode 0 text, 1 file name, 2 markup, 3 nothing; any other mode fails at once.
    // waitMilliseconds: 0 returns at once, negative waits for the end.
    bool Speak(int mode, const QString& text, int waitMilliseconds = 0,
               QObject* eventTarget = nullptr);
    bool Stop();
    // True when the file was created, the rendering ran and all of it reached the file (not on a
    // full disk). Mode 3 makes a file that holds no sound. The file's extension
    // picks its format (.wav, .flac, .mp3 ...). A rendering that fails or is cancelled leaves no
    // file under the name (an earlier file stays as it was).
    // `progress` is told, on the rendering thread, how much of the text has been rendered; when it
    // answers false the rendering is cancelled. The calling thread may be any thread as long as
    // no other command runs meanwhile.
    bool SpeakToWaveFile(int mode, const QString& text, const QString& fileName,
                         RenderProgress progress = {});

    // Why the last command failed; None when it succeeded. A Speak that was accepted and fails
    // later is reported to the event target instead (SpeechFailed).
    SpeechError LastError() const { return lastError_; }

private:
    QString LanguageKey() const;
    // Records the outcome of a command and returns whether it succeeded.
    bool Report(SpeechError error);

    struct State;
    SpeechService& service_;
    quint16 (*languageId_)();
    std::unique_ptr<State> state_;
    SpeechError lastError_ = SpeechError::None;
};

} // namespace speech
