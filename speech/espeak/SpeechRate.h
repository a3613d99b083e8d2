// The voice rate scale -10..10 expressed as espeak-ng's words per minute.
#pragma once

#include "speech/RateRange.h"

namespace speech {

// 0 is espeak-ng's normal 175 words per minute; -10 and 10 are the slowest and fastest rates at
// which it stays intelligible (80 and 450). Each step changes the speed by the same factor.
int WordsPerMinute(int rate);

} // namespace speech
