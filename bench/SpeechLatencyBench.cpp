// Times, on the test sound server, how long the espeak-ng service takes from a speak request to
// the first sound heard at the server, and from a stop to silence, beside the espeak-ng program
// doing the same in the same run (started anew for each request, stopped by ending it). Prints
// the median, lowest and highest of several runs. The recorder hears the sink in blocks of 5 ms,
// so the figures resolve 5 ms.
#include "PulseRecorder.h"
#include "speech/espeak/EspeakService.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace std::chrono_literals;
using testing::PulseRecorder;
using Clock = PulseRecorder::Clock;

namespace {

constexpr int kRuns = 9;
constexpr double kResolutionMs = 5; // one block of the recorder

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

std::optional<Clock::time_point> WaitForSound(const PulseRecorder& recorder,
                                              Clock::time_point since) {
    const Clock::time_point deadline = since + 3s;
    while (Clock::now() < deadline) {
        if (auto heard = recorder.firstSoundAfter(since)) {
            return heard;
        }
        QThread::msleep(1);
    }
    return std::nullopt;
}

// One figure, to the recorder's resolution.
struct Figures {
    std::vector<double> values;
    QString describe() const {
        if (values.empty()) {
            return QStringLiteral("no figures");
        }
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const auto round = [](double ms) {
            return QString::number(std::round(ms / kResolutionMs) * kResolutionMs);
        };
        return QStringLiteral("median %1 ms (%2..%3, %4 runs)")
            .arg(round(sorted[sorted.size() / 2]), 4)
            .arg(round(sorted.front()), round(sorted.back()))
            .arg(static_cast<qlonglong>(sorted.size()));
    }
};

void PrintFigures(const char* what, const Figures& ours, const Figures& espeakNg) {
    std::printf("%-36s lirvane %s   espeak-ng %s\n", what, qPrintable(ours.describe()),
                qPrintable(espeakNg.describe()));
}

// Speaks `text` `kRuns` times through `start`, stops each after a second through `stop`, and
// collects the time to the first sound and from the stop to silence.
template <typename Start, typename Stop>
void Measure(const PulseRecorder& recorder, Start start, Stop stop, Figures& firstSound,
             Figures& silence) {
    for (int run = 0; run < kRuns; ++run) {
        QThread::msleep(300);
        const Clock::time_point asked = Clock::now();
        start();
        const std::optional<Clock::time_point> heard = WaitForSound(recorder, asked);
        if (heard) {
            firstSound.values.push_back(Milliseconds(*heard - asked));
        }
        QThread::msleep(1000);
        const Clock::time_point stopped = Clock::now();
        stop();
        QThread::msleep(400);
        if (const std::optional<Clock::time_point> last = recorder.lastSoundAfter(asked)) {
            // The last block heard ends one block after it starts.
            silence.values.push_back(std::max(0.0, Milliseconds(*last - stopped) + kResolutionMs));
        }
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    PulseRecorder recorder;
    QString error;
    if (!recorder.start(&error)) {
        std::fprintf(stderr, "cannot record the test sink: %s\n", qPrintable(error));
        return 1;
    }
    speech::EspeakService service;
    std::unique_ptr<speech::Voice> voice = service.createVoice();
    if (!voice) {
        return 1;
    }
    const QString text = QStringLiteral("欢迎使用Lirvane！程序即将开始朗读，请稍候。").repeated(4);
    // The first utterance connects to the server.
    voice->speak(QStringLiteral("你好。"), speech::TextKind::Plain);
    voice->waitUntilDone(-1);

    Figures firstSound;
    Figures silence;
    Measure(
        recorder, [&] { voice->speak(text, speech::TextKind::Plain); },
        [&] {
            voice->stop();
            voice->waitUntilDone(-1);
        },
        firstSound, silence);

    Figures espeakFirstSound;
    Figures espeakSilence;
    QProcess espeakNg;
    Measure(
        recorder,
        [&] {
            espeakNg.start(QStringLiteral("espeak-ng"),
                           {QStringLiteral("-v"), QStringLiteral("cmn-latn-pinyin"), text});
        },
        [&] {
            espeakNg.kill();
            espeakNg.waitForFinished();
        },
        espeakFirstSound, espeakSilence);

    PrintFigures("speak to first sound at the server", firstSound, espeakFirstSound);
    PrintFigures("stop to silence", silence, espeakSilence);
    return 0;
}
