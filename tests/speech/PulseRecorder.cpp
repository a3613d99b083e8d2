// The recorder: a pa_simple record stream with 5 ms fragments, read on a thread of its own. Each
// block is stamped with the time it was played, from the read time less the recording latency.
#include "PulseRecorder.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cmath>

namespace testing {
namespace {

constexpr int kRate = 22050;
// 22050 / 200 is 110.25 and the integer division keeps 110 samples, so a block lasts about 4.99 ms
// rather than exactly 5 ms.
constexpr int kBlockSamples = kRate / 200; // 5 ms

} // namespace

PulseRecorder::PulseRecorder(QString device) : device_(std::move(device)) {}

// The thread checks stop_ only between reads, so join can wait for the read under way, at most one
// block. The stream is freed only once the thread no longer uses it.
PulseRecorder::~PulseRecorder() {
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    if (stream_ != nullptr) {
        pa_simple_free(stream_);
    }
}

bool PulseRecorder::start(QString* error) {
    const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, kRate, 1};
    // The first four buffer fields, all ones, let the server choose its defaults. Only the last
    // one, the fragment size, is set: 110 samples × 2 bytes = 220 bytes, so reads return in small
    // steps.
    const auto unset = static_cast<uint32_t>(-1);
    const pa_buffer_attr buffer{unset, unset, unset, unset,
                                static_cast<uint32_t>(kBlockSamples * sizeof(qint16))};
    int code = 0;
    const QByteArray device = device_.toUtf8();
    stream_ = pa_simple_new(nullptr, "Lirvane test recorder", PA_STREAM_RECORD, device.constData(),
                            "Monitor", &sampleFormat, nullptr, &buffer, &code);
    // On failure no thread starts and stream_ stays null, so the destructor neither joins nor
    // frees anything; `error` must not be null.
    if (stream_ == nullptr) {
        *error = QString::fromUtf8(pa_strerror(code));
        return false;
    }
    // The thread starts only once the stream exists, since run reads from stream_ without checking
    // it.
    thread_ = std::thread([this] { run(); });
    return true;
}

void PulseRecorder::run() {
    qint16 samples[kBlockSamples];
    while (!stop_) {
        int code = 0;
        // A failing read ends the thread for good; the blocks kept so far can still be queried.
        if (pa_simple_read(stream_, samples, sizeof samples, &code) < 0) {
            return;
        }
        const pa_usec_t latency = pa_simple_get_latency(stream_, &code);
        // Clock::now() is taken after the whole block has arrived. Taking off the recording
        // latency and the block's own length, 1000000 * 110 / 22050 = 4988 µs, moves the stamp
        // back to the block's first sample.
        const Clock::time_point heard = Clock::now() - std::chrono::microseconds(latency) -
                                        std::chrono::microseconds(1000000 * kBlockSamples / kRate);
        double sum = 0;
        for (const qint16 sample : samples) {
            sum += double(sample) * sample;
        }
        // The lock covers only the append, so queries can run while the next block is read.
        const std::lock_guard lock(mutex_);
        blocks_.push_back({heard, std::sqrt(sum / kBlockSamples)});
    }
}

std::optional<PulseRecorder::Clock::time_point>
PulseRecorder::firstSoundAfter(Clock::time_point since, double threshold) const {
    const std::lock_guard lock(mutex_);
    for (const Block& block : blocks_) {
        if (block.heard >= since && block.rms > threshold) {
            return block.heard;
        }
    }
    return std::nullopt;
}

std::optional<PulseRecorder::Clock::time_point>
PulseRecorder::lastSoundAfter(Clock::time_point since, double threshold) const {
    const std::lock_guard lock(mutex_);
    // Walks from the newest block back and stops at the first one stamped before `since`, relying
    // on stamps growing in read order.
    for (auto block = blocks_.rbegin(); block != blocks_.rend() && block->heard >= since; ++block) {
        if (block->rms > threshold) {
            return block->heard;
        }
    }
    return std::nullopt;
}

double PulseRecorder::rms(Clock::time_point from, Clock::time_point to) const {
    const std::lock_guard lock(mutex_);
    double sum = 0;
    int count = 0;
    for (const Block& block : blocks_) {
        if (block.heard >= from && block.heard < to) {
            // Every block holds 110 samples, so the root mean of squared block RMS values is the
            // RMS of all their samples. For example, blocks of 3 and 4 give sqrt((9 + 16) / 2) ≈
            // 3.54; with no block in range the result is 0.
            sum += block.rms * block.rms;
            ++count;
        }
    }
    return count > 0 ? std::sqrt(sum / count) : 0;
}

PulseRecorder::Clock::duration PulseRecorder::longestSilence(Clock::time_point from,
                                                             Clock::time_point to,
                                                             double threshold) const {
    const std::lock_guard lock(mutex_);
    Clock::duration longest{};
    // Gaps run from `from` to the first loud block, between loud blocks, and from the last one to
    // `to`. Loud blocks at 100 and 400 ms with `to` at 1000 ms give gaps of 100, 300 and 600 ms,
    // so 600 ms.
    Clock::time_point lastSound = from;
    for (const Block& block : blocks_) {
        if (block.heard < from || block.heard > to || block.rms <= threshold) {
            continue;
        }
        longest = std::max(longest, block.heard - lastSound);
        lastSound = block.heard;
    }
    return std::max(longest, to - lastSound);
}

} // namespace testing
