// Times, on the test sound server, how long the espeak-ng service takes from a speak request to
// the first sound heard at the server, and from a stop to silence. Prints the median, lowest and
// highest of several runs.
#include "PulseRecorder.h"
#include "speech/espeak/EspeakService.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cstdio>

using namespace std::chrono_literals;
using testing::PulseRecorder;
using Clock = PulseRecorder::Clock;

namespace {

constexpr int kRuns = 9;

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

void PrintFigures(const char* what, std::vector<double> values) {
    if (values.empty()) {
        std::printf("%-34s no figures\n", what);
        return;
    }
    std::sort(values.begin(), values.end());
    std::printf("%-34s median %6.1f ms   (lowest %.1f, highest %.1f, %zu runs)\n", what,
                values[values.size() / 2], values.front(), values.back(), values.size());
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
    voice->speak(QStringLiteral("你好。"), speech::kSpeakAsync);
    voice->waitUntilDone(-1);

    std::vector<double> firstSound;
    std::vector<double> silence;
    for (int run = 0; run < kRuns; ++run) {
        QThread::msleep(300);
        const Clock::time_point asked = Clock::now();
        voice->speak(text, speech::kSpeakAsync);
        const std::optional<Clock::time_point> heard = WaitForSound(recorder, asked);
        if (heard) {
            firstSound.push_back(Milliseconds(*heard - asked));
        }
        QThread::msleep(1000);
        const Clock::time_point stopped = Clock::now();
        voice->speak(std::nullopt, speech::kSpeakPurgeBeforeSpeak);
        voice->waitUntilDone(-1);
        QThread::msleep(400);
        if (const std::optional<Clock::time_point> last = recorder.lastSoundAfter(asked)) {
            // The last block heard ends 5 ms after it starts.
            silence.push_back(std::max(0.0, Milliseconds(*last - stopped) + 5));
        }
    }
    PrintFigures("speak to first sound at the server", firstSound);
    PrintFigures("stop to silence", silence);
    return 0;
}
