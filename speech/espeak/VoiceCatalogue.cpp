// The voice table. Debian's espeak-ng 1.51 voice `cmn` reads tone numbers aloud in English, so it
// is not offered; `cmn-latn-pinyin` reads Chinese well but reads Latin letters as Pinyin, so the
// leading voice reads Chinese with it and everything else with the American English voice.
#include "speech/espeak/VoiceCatalogue.h"

namespace speech {

QStringList CatalogueVoice::requiredVoices() const {
    QStringList required{QString::fromLatin1(voice)};
    if (!englishVoice.isEmpty()) {
        required.append(QString::fromLatin1(englishVoice));
    }
    return required;
}

// Rendering a text at every words-per-minute value showed the same steadily rising range for each
// espeak-ng voice used here (espeak-ng 1.51): 80 to 449.
constexpr RateRange kMeasuredRates{80, 449};

const std::vector<CatalogueVoice>& VoiceCatalogue() {
    static const std::vector<CatalogueVoice> catalogue{
        {QStringLiteral("cmn-mixed"), "sit/cmn-Latn-pinyin", "gmw/en-US",
         QStringLiteral("中文（普通话，中英混读）"),
         QStringLiteral("Chinese (Mandarin, English words in English)"), kMeasuredRates},
        {QStringLiteral("cmn-latn-pinyin"),
         "sit/cmn-Latn-pinyin",
         {},
         QStringLiteral("中文（普通话，字母按拼音读）"),
         QStringLiteral("Chinese (Mandarin, Latin letters as Pinyin)"),
         kMeasuredRates},
        {QStringLiteral("yue"),
         "sit/yue",
         {},
         QStringLiteral("粤语（广东话）"),
         QStringLiteral("Chinese (Cantonese)"),
         kMeasuredRates},
        {QStringLiteral("en-us"),
         "gmw/en-US",
         {},
         QStringLiteral("英语（美国）"),
         QStringLiteral("English (America)"),
         kMeasuredRates},
        {QStringLiteral("en-gb"),
         "gmw/en",
         {},
         QStringLiteral("英语（英国）"),
         QStringLiteral("English (Great Britain)"),
         kMeasuredRates},
    };
    return catalogue;
}

std::vector<CatalogueVoice> InstalledVoices(const QStringList& installedVoices) {
    std::vector<CatalogueVoice> installed;
    for (const CatalogueVoice& voice : VoiceCatalogue()) {
        bool complete = true;
        for (const QString& required : voice.requiredVoices()) {
            complete = complete && installedVoices.contains(required);
        }
        if (complete) {
            installed.push_back(voice);
        }
    }
    return installed;
}

VoiceToken TokenOf(const CatalogueVoice& voice) {
    VoiceToken token;
    token.id = voice.id;
    token.descriptions.insert(QStringLiteral("804"), voice.chineseDescription);
    token.descriptions.insert(QStringLiteral("409"), voice.englishDescription);
    token.descriptions.insert(QString(), voice.englishDescription);
    return token;
}

} // namespace speech
