// Listens to a sound server's null sink through its monitor, a few milliseconds at a time, and
// answers when sound was heard. Kept attached for a whole test: an idle null sink delays the first
// sound by up to two seconds.
#pragma once

#include "support/TestSink.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct pa_simple;

namespace testing {

class PulseRecorder {
public:
    using Clock = std::chrono::steady_clock;

    explicit PulseRecorder(QString device = TestSinkMonitor());
    ~PulseRecorder();
    PulseRecorder(const PulseRecorder&) = delete;
    PulseRecorder& operator=(const PulseRecorder&) = delete;

    // Starts recording; false with a reason when the server or the device is missing.
    bool start(QString* error);

    // When sound louder than `threshold` (RMS of a block) was first heard at or after `since`.
    std::optional<Clock::time_point> firstSoundAfter(Clock::time_point since,
                                                     double threshold = 100) const;
    // When sound was last heard at or after `since`.
    std::optional<Clock::time_point> lastSoundAfter(Clock::time_point since,
                                                    double threshold = 100) const;
    // RMS of everything heard between the two times.
    double rms(Clock::time_point from, Clock::time_point to) const;
    // The longest stretch between the two times in which nothing louder than `threshold` was
    // heard.
    Clock::duration longestSilence(Clock::time_point from, Clock::time_point to,
                                   double threshold = 100) const;

private:
    struct Block {
        Clock::time_point heard; // when the block's first sample was played
        double rms;
    };
    void run();

    QString device_;
    pa_simple* stream_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Block> blocks_;
};

} // namespace testing
