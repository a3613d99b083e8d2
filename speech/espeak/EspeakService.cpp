// The espeak-ng speech service.
#include "speech/espeak/EspeakService.h"

#include "speech/audio/PulseOutput.h"
#include "speech/espeak/Synthesizer.h"
#include "speech/espeak/VoiceCatalogue.h"

#include <QCoreApplication>
#include <QStringDecoder>

namespace speech {
namespace {

QString DecodeTextFileByContent(const QByteArray& bytes) {
    if (const std::optional<QStringConverter::Encoding> marked =
            QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*marked);
        return decoder.decode(bytes);
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        return text;
    }
    QStringDecoder chinese("GB18030");
    if (chinese.isValid()) {
        return chinese.decode(bytes);
    }
    return QString::fromLatin1(bytes);
}

QString ClientName() {
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Lirvane") : name;
}

} // namespace

EspeakService::EspeakService(TextFileDecoder decodeTextFile)
    : decodeTextFile_(decodeTextFile ? std::move(decodeTextFile) : DecodeTextFileByContent) {}

std::unique_ptr<Voice> EspeakService::createVoice() {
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
    for (const CatalogueVoice& voice : InstalledVoices(engine->installedVoices())) {
        tokens.push_back(TokenOf(voice));
    }
    return tokens;
}

} // namespace speech
