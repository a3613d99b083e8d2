// Command-line parsing with QCommandLineParser.
#include "say/SayOptions.h"

#include "speech/RateRange.h"
#include "toolkit/TextFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace say {
namespace {

// "-10 to 10"
QString RateRange() {
    return QStringLiteral("%1 to %2").arg(speech::kSlowestRate).arg(speech::kFastestRate);
}

} // namespace

std::variant<SayOptions, UsageError> ParseSayOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    // The exit statuses here only describe the program; this function returns none of them.
    parser.setApplicationDescription(QStringLiteral(
        "Reads Chinese and English text aloud with Lirvane's voices, or renders it into a wave "
        "file.\n\nExit status: 0 done, 1 wrong usage, 2 unknown voice, 3 unreadable text file, "
        "4 no sound server (or it does not answer), 5 sound file cannot be written in full, 6 no "
        "speech engine, 7 the speech broke off."));
    const QCommandLineOption list(QStringLiteral("list-voices"),
                                  QStringLiteral("Lists the voices, one description a line."));
    const QCommandLineOption voice(QStringLiteral("voice"),
                                   QStringLiteral("Speaks with the voice of this description."),
                                   QStringLiteral("description"));
    const QCommandLineOption rate(
        QStringLiteral("rate"),
        QStringLiteral("Speaking rate from %1; 0 is normal.").arg(RateRange()),
        QStringLiteral("n"));
    // Both -w and --wave name this option.
    const QCommandLineOption wave(
        {QStringLiteral("w"), QStringLiteral("wave")},
        QStringLiteral("Renders into this sound file instead; its extension picks the format: "
                       ".wav (also for other names), .rf64, .flac, .ogg, .opus or .mp3. The file "
                       "appears only once complete."),
        QStringLiteral("file.wav"));
    // The help shows the limit in whole MiB, the byte limit divided by 1024 * 1024.
    const QCommandLineOption file({QStringLiteral("f"), QStringLiteral("file")},
                                  QStringLiteral("Reads the text from this file (- for standard "
                                                 "input), up to %1 MiB: GBK, or its own encoding "
                                                 "when marked or UTF-8.")
                                      .arg(toolkit::kMaxTextFileBytes / (1024 * 1024)),
                                  QStringLiteral("file"));
    parser.addOptions({list, voice, rate, wave, file});
    parser.addPositionalArgument(QStringLiteral("text"), QStringLiteral("The text to speak."),
                                 QStringLiteral("[text...]"));
    parser.addHelpOption();
    parser.addVersionOption();
    // parse, unlike process, does not exit on an error, so the parser's message comes back as a
    // UsageError.
    if (!parser.parse(arguments)) {
        return UsageError{parser.errorText()};
    }
    if (parser.isSet(QStringLiteral("help"))) {
        // showHelp prints the help and exits with status 0, and showVersion exits too, so neither
        // call returns here.
        parser.showHelp(0);
    }
    if (parser.isSet(QStringLiteral("version"))) {
        parser.showVersion();
    }

    SayOptions options;
    options.listVoices = parser.isSet(list);
    // Options not given stay nullopt, so later code can tell them apart from given values.
    if (parser.isSet(voice)) {
        options.voice = parser.value(voice);
    }
    if (parser.isSet(rate)) {
        bool number = false;
        // toInt fails on text such as "fast" or "1.5", and in-range whole numbers are the only
        // values accepted; the message quotes the argument as given.
        const int value = parser.value(rate).toInt(&number);
        if (!number || value < speech::kSlowestRate || value > speech::kFastestRate) {
            return UsageError{QStringLiteral("the rate must be a whole number from %1, not \"%2\"")
                                  .arg(RateRange(), parser.value(rate))};
        }
        options.rate = value;
    }
    if (parser.isSet(wave)) {
        options.waveFile = parser.value(wave);
    }
    if (parser.isSet(file)) {
        options.textFile = parser.value(file);
    }
    // The positional words are joined by single spaces: hello and world given as two arguments
    // become "hello world"; none gives an empty text.
    options.text = parser.positionalArguments().join(u' ');
    // Listing voices needs no text, so the text checks below are skipped for it.
    if (options.listVoices) {
        return options;
    }
    // Exactly one text source is required: a file together with words, or neither of them, is a
    // usage error.
    if (options.textFile && !options.text.isEmpty()) {
        return UsageError{QStringLiteral("give either a text file or the text, not both")};
    }
    if (!options.textFile && options.text.isEmpty()) {
        return UsageError{QStringLiteral("nothing to speak: give the text or --file")};
    }
    return options;
}

} // namespace say
