// The speech object over a SpeechService: life cycle, voices, speaking, rendering to wave files.
#include "speech/TextToSpeech.h"

#include <QCoreApplication>

#include <optional>

namespace speech {
namespace {

constexpr int kMinimumRate = -10;
constexpr int kMaximumRate = 10;
constexpr int kSpeakNothingMode = 3;

bool IsSpeakMode(int mode) {
    return mode >= 0 && mode <= kSpeakNothingMode;
}

// Flags of a speak mode 0..2 without kSpeakAsync.
unsigned ModeFlags(int mode) {
    switch (mode) {
    case 1:
        return kSpeakIsFilename;
    case 2:
        return kSpeakIsXml;
    default:
        return 0;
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
    state_->voice->setEventHandler([target](int eventId) {
        const std::shared_ptr<QPointer<QObject>> held = target.lock();
        if (!held || held->isNull()) {
            return;
        }
        SpeechEvent event(eventId);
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

QStringList ETextToSpeech::ListVoices() {
    if (!IsCreated()) {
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
        return false;
    }
    const std::optional<std::vector<VoiceToken>> tokens = service_.voiceTokens();
    if (!tokens) {
        return false;
    }
    const QString languageKey = LanguageKey();
    for (const VoiceToken& token : *tokens) {
        if (VoiceDescription(token, languageKey) == description) {
            return state_->voice->setVoice(token.id);
        }
    }
    return false;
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
    if (!IsCreated() || rate < kMinimumRate || rate > kMaximumRate) {
        return false;
    }
    return state_->voice->setRate(rate);
}

bool ETextToSpeech::Speak(int mode, const QString& text, int waitMilliseconds,
                          QObject* eventTarget) {
    if (!IsCreated() || !IsSpeakMode(mode)) {
        return false;
    }
    if (eventTarget) {
        *state_->eventTarget = eventTarget;
    }
    bool accepted = true;
    if (mode != kSpeakNothingMode) {
        accepted = state_->voice->speak(text, kSpeakAsync | ModeFlags(mode));
    }
    if (waitMilliseconds != 0) {
        state_->voice->waitUntilDone(waitMilliseconds < 0 ? -1 : waitMilliseconds);
    }
    return accepted;
}

bool ETextToSpeech::Stop() {
    if (!IsCreated()) {
        return false;
    }
    return state_->voice->speak(std::nullopt, kSpeakPurgeBeforeSpeak);
}

bool ETextToSpeech::SpeakToWaveFile(int mode, const QString& text, const QString& fileName,
                                    OutputStream::ProgressHandler progress) {
    if (!IsCreated() || !IsSpeakMode(mode)) {
        return false;
    }
    Voice& voice = *state_->voice;
    const std::shared_ptr<OutputStream> previous = voice.outputStream();
    if (!previous) {
        return false;
    }
    std::shared_ptr<OutputStream> file = voice.bindWaveFile(fileName, previous->format());
    if (!file) {
        return false;
    }
    file->setProgressHandler(std::move(progress));
    // Without the file as output the text would be read aloud, blocking, instead of rendered.
    if (!voice.setOutput(file)) {
        file->discard();
        return false;
    }
    bool rendered = true;
    if (mode != kSpeakNothingMode) {
        rendered = voice.speak(text, ModeFlags(mode));
    }
    if (!voice.setOutput(previous) || !rendered) {
        // A rendering that failed or was cancelled leaves no file under the name.
        file->discard();
        return false;
    }
    // Only a file written to its end counts: a full disk fails the rendering.
    return file->complete();
}

} // namespace speech
