// The speech service over espeak-ng: the voice catalogue as tokens, and voices that speak to the
// sound server or into wave files.
#pragma once

#include "speech/SpeechService.h"
#include "speech/espeak/EspeakVoice.h"

namespace speech {

class EspeakService final : public SpeechService {
public:
    // `decodeTextFile` reads the text files it is given to speak; by default the program's one
    // text file decoder, toolkit::DecodeTextFile, as for the window's import and lirvane-say.
    explicit EspeakService(TextFileDecoder decodeTextFile = {});

    // Null when espeak-ng cannot start.
    std::unique_ptr<Voice> createVoice() override;
    // The installed catalogue voices; nullopt when espeak-ng cannot start.
    std::optional<std::vector<VoiceToken>> voiceTokens() override;

private:
    TextFileDecoder decodeTextFile_;
};

} // namespace speech
