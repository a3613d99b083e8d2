/*
 * Scans the arguments for a version or help flag, prints its text on standard output and hands
 * back exit status 0; with no such flag the start goes on.
 */
#include "app/InformationOptions.h"

#include "lirvane/Version.h"

#include <cstdio>
#include <cstring>

namespace app {

std::optional<int> AnswerInformationOptions(int argc, const char* const argv[]) {
    // argv[0] is the program path, so the scan starts at 1; the first matching flag wins, so "-h
    // -v" prints the help.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            std::printf("Lirvane %s\n", LIRVANE_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Usage: lirvane [--version | --help]\n"
                        "Reads Chinese and English text aloud: opens Lirvane's window.\n"
                        "lirvane-say speaks or renders text from the command line.\n");
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace app
