// The speech object over a SpeechService: life cycle, voices, speaking, rendering to wave files.
#include "speech/TextToSpeech.h"

#include "speech/RateRange.h"

#include <QCoreApplication>

#include <optional>

namespace speech {
namespace {

constexpr int kSpeakNothingMode = 3;

bool IsSpeakMode(int mode) {
    return mode >= 0 && mode <= kSpeakNothingMode;
}

// What the text of a speak mode is.
TextKind KindOfMode(int mode) {
    switch (mode) {
    case 1:
        return TextKind::FileName;
    case 2:
        return TextKind::Markup;
    default:
        return TextKind::Plain;
    }
}

// The token's description in the user-interface language, else its default description; none when
// the token cannot be read or has neither.
std::optional<QString> VoiceDescription(const VoiceToken& token, const QString& languageKey) {
    if (!token.readable) {
        return std::nullopt;
    }
    if (const auto it = token.descriptions.constFind(languageKey);
        it != token.descriptions.cend()) {
        return *it;
    }
    if (const auto it = token.descriptions.constFind(QString()); it != token.descriptions.cend()) {
        return *it;
    }
    return std::nullopt;
}

bool IsDefaultVoiceDescription(const QString& description) {
    const QString lowered = description.toLower();
    for (const QString& keyword : kDefaultVoiceKeywords) {
        if (lowered.contains(keyword)) {
            return true;
        }
    }
    return false;
}

} // namespace

struct ETextToSpeech::State {
    std::unique_ptr<Voice> voice;
    // Shared with the voice's event handler, which holds it weakly: once the state is gone
    // (Destroy, Recreate) a late event finds nothing to forward to.
    std::shared_ptr<QPointer<QObject>> eventTarget = std::make_shared<QPointer<QObject>>();
};

ETextToSpeech::ETextToSpeech(SpeechService& service, quint16 (*languageId)())
    : service_(service), languageId_(languageId) {}

ETextToSpeech::~ETextToSpeech() {
    Destroy();
}

void ETextToSpeech::Create() {
    if (state_) {
        return;
    }
    std::unique_ptr<Voice> voice = service_.createVoice();
    if (!voice) {
        return;
    }
    state_ = std::make_unique<State>();
    state_->voice = std::move(voice);
    std::weak_ptr<QPointer<QObject>> target = state_->eventTarget;
    state_->voice->setEventHandler([target](SpeechEventKind kind, SpeechError reason) {
        const std::shared_ptr<QPointer<QObject>> held = target.lock();
        if (!held || held->isNull()) {
            return;
        }
        SpeechEvent event(kind, reason);
        QCoreApplication::sendEvent(held->data(), &event);
    });
    DefaultVoiceRule();
}

void ETextToSpeech::Destroy() {
    if (!state_) {
        return;
    }
    // Speech in progress is not stopped first; it ends with the voice.
    state_->voice.reset();
    state_.reset();
}

void ETextToSpeech::Recreate() {
    Destroy();
    Create();
}

// The user-interface language as descriptions are keyed: upper-case hexadecimal ("804").
QString ETextToSpeech::LanguageKey() const {
    return QString::number(languageId_(), 16).toUpper();
}

bool ETextToSpeech::IsCreated() const {
    return state_ && state_->voice;
}

bool ETextToSpeech::Report(SpeechError error) {
    lastError_ = error;
    return error == SpeechError::None;
}

QStringList ETextToSpeech::ListVoices() {
    if (!Report(IsCreated() ? SpeechError::None : SpeechError::NotCreated)) {
        return {};
    }
    const std::optional<std::vector<VoiceToken>> tokens = service_.voiceTokens();
    if (!tokens) {
        return {};
    }
    const QString languageKey = LanguageKey();
    QStringList descriptions;
    descriptions.reserve(static_cast<qsizetype>(tokens->size()));
    for (const VoiceToken& token : *tokens) {
        descriptions.append(VoiceDescription(token, languageKey).value_or(QString()));
    }
    return descriptions;
}

bool ETextToSpeech::SelectVoice(const QString& description) {
    if (!IsCreated()) {
        return Report(SpeechError::NotCreated);
    }
    const std::optional<std::vector<VoiceToken>> tokens = service_.voiceTokens();
    if (!tokens) {
        return Report(SpeechError::NoSuchVoice);
    }
    const QString languageKey = LanguageKey();
    for (const VoiceToken& token : *tokens) {
        if (VoiceDescription(token, languageKey) == description) {
            return Report(state_->voice->setVoice(token.id) ? SpeechError::None
                                                            : SpeechError::NoSuchVoice);
        }
    }
    return Report(SpeechError::NoSuchVoice);
}

void ETextToSpeech::DefaultVoiceRule() {
    if (!IsCreated()) {
        return;
    }
    const std::optional<std::vector<VoiceToken>> tokens = service_.voiceTokens();
    if (!tokens) {
        return;
    }
    const QString languageKey = LanguageKey();
    for (const VoiceToken& token : *tokens) {
        const std::optional<QString> description = VoiceDescription(token, languageKey);
        if (description && IsDefaultVoiceDescription(*description)) {
            state_->voice->setVoice(token.id);
            return;
        }
    }
}

bool ETextToSpeech::SetRate(int rate) {
    if (!IsCreated()) {
        return Report(SpeechError::NotCreated);
    }
    if (rate < kSlowestRate || rate > kFastestRate || !state_->voice->setRate(rate)) {
        return Report(SpeechError::InvalidArgument);
    }
    return Report(SpeechError::None);
}

bool ETextToSpeech::Speak(int mode, const QString& text, int waitMilliseconds,
                          QObject* eventTarget) {
    if (!IsCreated()) {
        return Report(SpeechError::NotCreated);
    }
    if (!IsSpeakMode(mode)) {
        return Report(SpeechError::InvalidArgument);
    }
    if (eventTarget) {
        *state_->eventTarget = eventTarget;
    }
    SpeechError error = SpeechError::None;
    if (mode != kSpeakNothingMode && !state_->voice->speak(text, KindOfMode(mode))) {
        error = state_->voice->lastError();
    }
    if (waitMilliseconds != 0) {
        state_->voice->waitUntilDone(waitMilliseconds < 0 ? -1 : waitMilliseconds);
    }
    return Report(error);
}

bool ETextToSpeech::Stop() {
    if (!IsCreated()) {
        return Report(SpeechError::NotCreated);
    }
    state_->voice->stop();
    return Report(SpeechError::None);
}

bool ETextToSpeech::SpeakToWaveFile(int mode, const QString& text, const QString& fileName,
                                    RenderProgress progress) {
    if (!IsCreated()) {
        return Report(SpeechError::NotCreated);
    }
    if (!IsSpeakMode(mode)) {
        return Report(SpeechError::InvalidArgument);
    }
    Voice& voice = *state_->voice;
    // Mode 3 renders nothing: the file is made all the same.
    const QString spoken = mode == kSpeakNothingMode ? QString() : text;
    if (voice.renderToFile(fileName, spoken, KindOfMode(mode), std::move(progress))) {
        return Report(SpeechError::None);
    }
    const SpeechError why = voice.lastError();
    return Report(why != SpeechError::None ? why : SpeechError::FileNotWritable);
}

} // namespace speech
