// lirvane-say: speaks text with Lirvane's voices, or renders it into a wave file, through the same
// speech object the program uses.
#include "lirvane/Version.h"
#include "say/SayOptions.h"
#include "speech/TextToSpeech.h"
#include "speech/espeak/EspeakService.h"
#include "toolkit/TextCodec.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

enum ExitStatus {
    kDone = 0,
    kWrongUsage = 1,
    kUnknownVoice = 2,
    kUnreadableFile = 3,
    kNoSoundServer = 4,
    kWaveFileFailed = 5,
    kNoSpeechEngine = 6,
};

void Print(FILE* stream, const QString& line) {
    std::fputs(line.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

int Fail(int status, const QString& message) {
    Print(stderr, QStringLiteral("lirvane-say: ") + message);
    return status;
}

// The speech service's own log lines, in the same form as the program's messages.
void LogMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    Print(stderr, QStringLiteral("lirvane-say: ") + message);
}

std::optional<QString> ReadText(const QString& path) {
    QFile file(path);
    const bool standardInput = path == QStringLiteral("-");
    if (!(standardInput ? file.open(stdin, QIODevice::ReadOnly) : file.open(QIODevice::ReadOnly))) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return toolkit::DecodeTextFile(bytes);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lirvane-say"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LIRVANE_VERSION));
    qInstallMessageHandler(LogMessage);

    const auto parsed = say::ParseSayOptions(QCoreApplication::arguments());
    if (const auto* error = std::get_if<say::UsageError>(&parsed)) {
        return Fail(kWrongUsage, error->message + QStringLiteral(" (see --help)"));
    }
    const say::SayOptions& options = std::get<say::SayOptions>(parsed);

    speech::EspeakService service(toolkit::DecodeTextFile);
    speech::ETextToSpeech tts(service);
    tts.Create();
    if (!tts.IsCreated()) {
        return Fail(kNoSpeechEngine, QStringLiteral("the speech engine espeak-ng cannot start"));
    }
    if (options.listVoices) {
        for (const QString& description : tts.ListVoices()) {
            Print(stdout, description);
        }
        return kDone;
    }
    if (options.voice && !tts.SelectVoice(*options.voice)) {
        return Fail(
            kUnknownVoice,
            QStringLiteral("no voice \"%1\"; --list-voices shows the voices").arg(*options.voice));
    }
    if (options.rate) {
        tts.SetRate(*options.rate);
    }
    QString text = options.text;
    if (options.textFile) {
        const std::optional<QString> content = ReadText(*options.textFile);
        if (!content) {
            return Fail(kUnreadableFile,
                        QStringLiteral("cannot read the text file \"%1\"").arg(*options.textFile));
        }
        text = *content;
    }
    if (options.waveFile) {
        if (!tts.SpeakToWaveFile(0, text, *options.waveFile)) {
            return Fail(kWaveFileFailed,
                        QStringLiteral("cannot write the wave file \"%1\"").arg(*options.waveFile));
        }
        return kDone;
    }
    if (!tts.Speak(0, text, -1)) {
        return Fail(kNoSoundServer, QStringLiteral("cannot speak aloud without a sound server"));
    }
    return kDone;
}
