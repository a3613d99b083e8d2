// `lirvane --version` and `lirvane --help`: answered before any window opens, so that they work
// without a display. The program takes no other options.
#pragma once

#include <optional>

namespace app {

// The exit status when the arguments ask for the version or the help (printed on standard
// output); nullopt otherwise, and the program starts as usual.
std::optional<int> AnswerInformationOptions(int argc, const char* const argv[]);

} // namespace app
