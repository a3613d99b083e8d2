// The speaking rate scale of the speech object, its services and the command line.
#pragma once

namespace speech {

// -10 is the slowest rate, 0 the normal one, 10 the fastest; rates outside are refused.
inline constexpr int kSlowestRate = -10;
inline constexpr int kFastestRate = 10;

} // namespace speech
