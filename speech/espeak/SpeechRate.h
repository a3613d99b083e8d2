// The voice rate scale -10..10 expressed as espeak-ng's words per minute.
#pragma once

#include "speech/RateRange.h"

namespace speech {

// The words per minute over which a voice gets faster as the value rises (apart from espeak-ng's
// rounding between neighbouring values), both ends included. espeak-ng 1.51 reads nothing slower
// than 80; from 450 on it synthesizes at a lower speed and speeds the sound up afterwards, which
// comes out slower than 449 (for the Mandarin voice by a fifth) and only overtakes it again above
// 500. bench/rate_bench.sh measures both ends for every voice.
struct RateRange {
    int slowest = 80;
    int fastest = 449;
};

// 0 is espeak-ng's normal 175 words per minute; -10 and 10 are the ends of `range`. Each step
// changes the speed by the same factor, so every step is faster than the one before.
int WordsPerMinute(int rate, RateRange range = {});

} // namespace speech
