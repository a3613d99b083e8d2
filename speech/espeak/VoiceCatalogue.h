// The voices the espeak-ng back-end offers, in the order of the voice list, with descriptions in
// Chinese and English.
#pragma once

#include "speech/SpeechService.h"
#include "speech/espeak/SpeechRate.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace speech {

struct CatalogueVoice {
    QString id;                 // the token id
    QByteArray voice;           // espeak-ng voice identifier that reads the text
    QByteArray englishVoice;    // mixed voices: the voice that reads everything but Chinese
    QString chineseDescription; // for Chinese user interfaces ("804")
    QString englishDescription; // for English ("409") and every other language ("")
    RateRange rates;            // what the rate scale spans, for every espeak-ng voice it uses
    QStringList requiredVoices() const;
};

// The whole table: Chinese voices first (the mixed Mandarin and English voice leads), then English.
const std::vector<CatalogueVoice>& VoiceCatalogue();

// The table's voices whose espeak-ng voices are all among `installedVoices`.
std::vector<CatalogueVoice> InstalledVoices(const QStringList& installedVoices);

VoiceToken TokenOf(const CatalogueVoice& voice);

} // namespace speech
