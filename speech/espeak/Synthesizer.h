// The one espeak-ng engine of the process.
//
// espeak-ng keeps global state and is not safe to call from two threads, so every call into it
// goes through here, one synthesis at a time. It runs in synchronous retrieval mode: a synthesis
// runs on the calling thread and hands its samples, a few dozen milliseconds at a time, to a sink,
// which may stop it at once.
#pragma once

#include "speech/audio/AudioFormat.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace speech {

class Synthesizer {
public:
    // The engine, started on first use; null (logged once) when espeak-ng or its data cannot load.
    static Synthesizer* Instance();

    // 16-bit mono PCM at the engine's sample rate.
    AudioFormat format() const { return format_; }
    // Identifiers of the installed espeak-ng voices ("gmw/en-US"), read when the engine started.
    const QStringList& installedVoices() const { return installedVoices_; }

    struct Job {
        QByteArray voice; // espeak-ng voice identifier
        QString text;
        int wordsPerMinute = 175;
        bool markup = false;  // the text is speech markup (SSML)
        bool endPause = true; // keep the pause that espeak-ng puts after the last clause
    };
    // Receives the samples; returns false to stop the synthesis.
    using Sink = std::function<bool(const qint16* samples, qsizetype count)>;
    // Who goes first when several threads want the engine: a synthesis that runs at full speed
    // (into a file) goes before one that waits for playback, which holds the engine for as long as
    // its clause takes to be heard.
    enum class Turn { Paced, Immediate };

    // True when the whole text was synthesized, false when the sink stopped it or the voice
    // cannot be loaded.
    bool synthesize(const Job& job, Turn turn, const Sink& sink);

    // Keeps paced syntheses waiting while it lives, so that a file rendering of many clauses runs
    // without giving the engine back to speech in between.
    class Priority {
    public:
        explicit Priority(Synthesizer& engine);
        ~Priority();
        Priority(const Priority&) = delete;
        Priority& operator=(const Priority&) = delete;

    private:
        Synthesizer& engine_;
    };

private:
    Synthesizer(int sampleRate, QStringList installedVoices);
    void acquire(Turn turn);
    void release();

    AudioFormat format_;
    QStringList installedVoices_;
    QByteArray currentVoice_;

    std::mutex turnMutex_;
    std::condition_variable turnChanged_;
    bool busy_ = false;
    int immediateWaiting_ = 0;
    int priorities_ = 0;
};

} // namespace speech
