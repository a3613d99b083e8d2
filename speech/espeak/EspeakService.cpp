// The espeak-ng speech service.
#include "speech/espeak/EspeakService.h"

#include "speech/audio/PulseOutput.h"
#include "speech/espeak/Synthesizer.h"
#include "speech/espeak/VoiceCatalogue.h"
#include "toolkit/TextCodec.h"

#include <QCoreApplication>

namespace speech {
namespace {

// The name the sound server is given for this program when the application sets none.
QString ClientName() {
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Lirvane") : name;
}

} // namespace

// An empty decoder falls back to toolkit::DecodeTextFile.
EspeakService::EspeakService(TextFileDecoder decodeTextFile)
    : decodeTextFile_(decodeTextFile ? std::move(decodeTextFile) : toolkit::DecodeTextFile) {}

std::unique_ptr<Voice> EspeakService::createVoice() {
    // Every voice shares the one engine. Each gets its own sound-server output in the engine's
    // sample format.
    Synthesizer* engine = Synthesizer::Instance();
    if (engine == nullptr) {
        return nullptr;
    }
    auto audio = std::make_shared<PulseOutput>(engine->format(), ClientName());
    return std::make_unique<EspeakVoice>(*engine, InstalledVoices(engine->installedVoices()),
                                         std::move(audio), decodeTextFile_);
}

std::optional<std::vector<VoiceToken>> EspeakService::voiceTokens() {
    Synthesizer* engine = Synthesizer::Instance();
    if (engine == nullptr) {
        return std::nullopt;
    }
    std::vector<VoiceToken> tokens;
    // One token for each voice that InstalledVoices returns for the engine's installed
    // identifiers.
    for (const CatalogueVoice& voice : InstalledVoices(engine->installedVoices())) {
        tokens.push_back(TokenOf(voice));
    }
    return tokens;
}

} // namespace speech
