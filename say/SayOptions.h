// The command line of lirvane-say, read into options or a usage error.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace say {

struct SayOptions {
    bool listVoices = false;
    std::optional<QString> voice;
    std::optional<int> rate;
    std::optional<QString> waveFile;
    std::optional<QString> textFile; // "-" reads standard input
    QString text;                    // the words given on the command line, joined by spaces
};

struct UsageError {
    QString message;
};

// "help" and "version" are answered by the parser itself (printed, then the program exits).
std::variant<SayOptions, UsageError> ParseSayOptions(const QStringList& arguments);

} // namespace say
