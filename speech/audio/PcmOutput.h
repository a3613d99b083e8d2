// Where a voice writes its samples: the sound server or a wave file.
#pragma once

#include "speech/SpeechService.h"

#include <QtGlobal>

#include <functional>

namespace speech {

// An output takes one utterance at a time: begin, write the samples, end. Every call that may wait
// takes a check that tells it the utterance has been stopped, so that it returns at once.
class PcmOutput {
public:
    using StopCheck = std::function<bool()>;

    virtual ~PcmOutput() = default;

    // True when writes follow the pace of playback (the sound server), false when they run at the
    // speed of the engine (files).
    virtual bool paced() const = 0;
    // Makes sure the output can take speech now; false (with one line in the log) when it cannot.
    virtual bool prepare() = 0;
    virtual bool begin(const StopCheck& stopped) = 0;
    // False when stopped or when the output failed (logged once); the utterance then ends.
    virtual bool write(const qint16* samples, qsizetype count, const StopCheck& stopped) = 0;
    // Waits until everything written has been heard, unless stopped; then ends the utterance.
    virtual void end(const StopCheck& stopped) = 0;
    // Drops what has not been heard yet and wakes a waiting write or end; any thread.
    virtual void interrupt() {}
    // Why the last prepare, begin or write that failed (not by a stop) failed; any thread.
    virtual SpeechError failure() const = 0;
    // The utterance has come to character `done` of its `total`; told before the samples of the
    // text from there on are written.
    virtual void reached(qsizetype /*done*/, qsizetype /*total*/) {}
};

} // namespace speech
