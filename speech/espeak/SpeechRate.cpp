// Rate steps on a geometric scale, so that every step sounds like the same change of speed.
#include "speech/espeak/SpeechRate.h"

#include <algorithm>
#include <cmath>

namespace speech {
namespace {

constexpr double kNormalWordsPerMinute = 175.0;

} // namespace

int WordsPerMinute(int rate, RateRange range) {
    const int clamped = std::clamp(rate, kSlowestRate, kFastestRate);
    const double end = clamped < 0 ? range.slowest : range.fastest;
    const double fraction = std::abs(clamped) / 10.0;
    return static_cast<int>(
        std::lround(kNormalWordsPerMinute * std::pow(end / kNormalWordsPerMinute, fraction)));
}

} // namespace speech
