// lirvane-say: speaks text with Lirvane's voices, or renders it into a wave file, through the same
// speech object the program uses.
#include "lirvane/Version.h"
#include "say/Files.h"
#include "say/SayOptions.h"
#include "speech/TextToSpeech.h"
#include "speech/espeak/EspeakService.h"
#include "toolkit/TextCodec.h"
#include "toolkit/TextFile.h"

#include <QCoreApplication>

#include <cstdio>
#include <mutex>

namespace {

enum ExitStatus {
    kDone = 0,
    kWrongUsage = 1,
    kUnknownVoice = 2,
    kUnreadableFile = 3,
    kNoSoundServer = 4,
    kWaveFileFailed = 5,
    kNoSpeechEngine = 6,
    kSpeechBrokeOff = 7,
};

void Print(FILE* stream, const QString& line) {
    std::fputs(line.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

int Fail(int status, const QString& message) {
    Print(stderr, QStringLiteral("lirvane-say: ") + message);
    return status;
}

// The speech service's own log lines, in the same form as the program's messages. While speech is
// under way they are held (they may come from the speech threads): a failure is told in one line
// that names the reason, and after a success the held lines are printed as they came.
struct HeldLog {
    std::mutex mutex;
    bool holding = false;
    QStringList lines;
};
HeldLog heldLog;

void LogMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    const QString line = QStringLiteral("lirvane-say: ") + message;
    {
        const std::lock_guard lock(heldLog.mutex);
        if (heldLog.holding) {
            heldLog.lines.append(line);
            return;
        }
    }
    Print(stderr, line);
}

void HoldLog() {
    const std::lock_guard lock(heldLog.mutex);
    heldLog.holding = true;
}

// Ends holding the log lines; prints them when asked to.
void ReleaseLog(bool print) {
    QStringList lines;
    {
        const std::lock_guard lock(heldLog.mutex);
        heldLog.holding = false;
        lines.swap(heldLog.lines);
    }
    if (!print) {
        return;
    }
    for (const QString& line : std::as_const(lines)) {
        Print(stderr, line);
    }
}

QString Describe(speech::SpeechError reason) {
    using speech::SpeechError;
    switch (reason) {
    case SpeechError::NoSoundServer:
        return QStringLiteral("no sound server is running");
    case SpeechError::SoundServerNotAnswering:
        return QStringLiteral("the sound server does not answer");
    case SpeechError::SoundServerLost:
        return QStringLiteral("the sound server went away");
    case SpeechError::NotCreated:
        return QStringLiteral("the speech engine espeak-ng cannot start");
    case SpeechError::NoSuchVoice:
        return QStringLiteral("the voice cannot be loaded");
    case SpeechError::UnreadableTextFile:
        return QStringLiteral("the text file cannot be read");
    case SpeechError::FileNotWritable:
        return QStringLiteral("the wave file cannot be written");
    case SpeechError::InvalidArgument:
    case SpeechError::None:
        break;
    }
    return QStringLiteral("the speech service refused it");
}

// Receives the speech events of lirvane-say's one request and keeps why it failed, if it did.
class SpeechOutcome : public QObject {
public:
    std::optional<speech::SpeechError> failure;

protected:
    bool event(QEvent* event) override {
        if (event->type() != speech::SpeechEvent::kType) {
            return QObject::event(event);
        }
        const auto* speechEvent = static_cast<const speech::SpeechEvent*>(event);
        if (speechEvent->kind() == speech::SpeechEventKind::SpeechFailed) {
            failure = speechEvent->reason();
        }
        return true;
    }
};

// Speaks aloud and waits until the speech has been heard; one line and a non-zero status when it
// cannot start or breaks off.
int SpeakAloud(speech::ETextToSpeech& tts, const QString& text) {
    SpeechOutcome outcome;
    HoldLog();
    const bool accepted = tts.Speak(0, text, -1, &outcome);
    QCoreApplication::sendPostedEvents(); // the speech events of the wait
    if (!accepted) {
        ReleaseLog(false);
        return Fail(kNoSoundServer,
                    QStringLiteral("cannot speak aloud: ") + Describe(tts.LastError()));
    }
    if (outcome.failure) {
        ReleaseLog(false);
        return Fail(kSpeechBrokeOff,
                    QStringLiteral("the speech broke off: ") + Describe(*outcome.failure));
    }
    ReleaseLog(true);
    return kDone;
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
        if (options.waveFile && say::IsSameFile(*options.textFile, *options.waveFile)) {
            return Fail(kWrongUsage,
                        QStringLiteral("%1 is the wave file \"%2\"; writing would "
                                       "overwrite the text")
                            .arg(say::TextSourceName(*options.textFile), *options.waveFile));
        }
        const auto content = say::ReadText(*options.textFile);
        if (const auto* error = std::get_if<toolkit::TextFileError>(&content)) {
            return Fail(kUnreadableFile, QStringLiteral("cannot read %1: %2")
                                             .arg(say::TextSourceName(*options.textFile),
                                                  toolkit::DescribeTextFileError(*error)));
        }
        text = std::get<QString>(content);
    }
    if (options.waveFile) {
        if (const QString problem = say::SoundFileProblem(*options.waveFile); !problem.isEmpty()) {
            return Fail(kWaveFileFailed, QStringLiteral("cannot write the wave file \"%1\": %2")
                                             .arg(*options.waveFile, problem));
        }
        if (!tts.SpeakToWaveFile(0, text, *options.waveFile)) {
            return Fail(kWaveFileFailed,
                        QStringLiteral("cannot write the wave file \"%1\"").arg(*options.waveFile));
        }
        return kDone;
    }
    return SpeakAloud(tts, text);
}
