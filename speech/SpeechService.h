// The speech service the speech object talks to: voice tokens with descriptions, and a voice that
// speaks, purges, waits, changes rate and switches its output between the sound server and a file.
//
// Back-ends implement these two small interfaces; tests use a fake with fixed timing.
#pragma once

#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace speech {

// One installed voice as the service lists it.
struct VoiceToken {
    QString id; // the back-end's own name for the voice
    // Descriptions by user-interface language id in upper-case hexadecimal without leading zeros
    // ("804", "409"); the key "" holds the default description.
    QMap<QString, QString> descriptions;
    bool readable = true; // false: the token's data cannot be read at all
};

// Flags of Voice::speak.
enum SpeakFlag : unsigned {
    kSpeakAsync = 1,            // return at once and speak in the background
    kSpeakPurgeBeforeSpeak = 2, // discard queued and current speech first
    kSpeakIsFilename = 4,       // the text names a file whose content is spoken
    kSpeakIsXml = 8,            // the text is speech markup
};

// Why a command failed, or why speech broke off.
enum class SpeechError {
    None,
    NotCreated,              // the speech engine cannot start: there is no voice to command
    InvalidArgument,         // a speak mode or a rate out of range
    NoSuchVoice,             // no voice has the description asked for
    UnreadableTextFile,      // the text file to be spoken cannot be read
    NoSoundServer,           // no sound server runs, or it refused the connection
    SoundServerNotAnswering, // a sound server took the connection but does not answer
    SoundServerLost,         // the sound server went away while speaking
    FileNotWritable,         // the wave file cannot be created or written to its end
};

// Speech event ids delivered to Voice's event handler.
enum SpeechEventId : int {
    kStreamStart = 1,
    kStreamEnd = 2,
    // The speech of an asynchronous request could not start on its output or broke off midway;
    // it comes in place of the stream end, with the reason. The rest of the request is dropped.
    kSpeechFailed = 3,
};

struct AudioFormat {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

// Where a voice's samples go: the sound server or a wave file. A wave file is complete once
// complete() has been called or the last reference to its stream has been released; until then
// no file of a rendering that is under way, stopped or failed is seen under the file's name.
class OutputStream {
public:
    // Told on the rendering thread how far the speech written so far has come in its text:
    // `done` of `total` characters. Returning false cancels the rendering: later writes fail.
    using ProgressHandler = std::function<bool(qsizetype done, qsizetype total)>;

    virtual ~OutputStream() = default;
    virtual AudioFormat format() const = 0;
    // Completes the stream once the voice no longer writes to it (a wave file is finished and
    // put under its name). False when something written to the stream did not reach its
    // destination: a write or the completion failed (a full disk), or the rendering was stopped.
    // Streams with nothing to complete report true.
    virtual bool complete() { return true; }
    // Gives the stream up once the voice no longer writes to it: a wave file is not put under its
    // name, and a file that was there before stays as it was.
    virtual void discard() {}
    // Streams that render (wave files) report their progress to `handler`; others ignore it.
    virtual void setProgressHandler(ProgressHandler /*handler*/) {}
};

class Voice {
public:
    virtual ~Voice() = default;

    // Speaks with the token's voice from now on.
    virtual bool setVoice(const QString& tokenId) = 0;
    // `text` absent: nothing to speak (used with kSpeakPurgeBeforeSpeak to stop).
    // With kSpeakAsync returns at once; without it returns when the text is rendered. False, with
    // the reason in lastError(), when the request cannot be taken (the output cannot take speech
    // now, the text file cannot be read); a request taken that fails later raises kSpeechFailed.
    virtual bool speak(const std::optional<QString>& text, unsigned flags) = 0;
    // Why the last speak call on this voice returned false; None after one that returned true.
    virtual SpeechError lastError() const = 0;
    // Blocks until speaking ends or `milliseconds` pass; negative waits without limit.
    virtual void waitUntilDone(int milliseconds) = 0;
    // -10..10, 0 is the normal rate.
    virtual bool setRate(int rate) = 0;

    // The current output, or null when it cannot be read.
    virtual std::shared_ptr<OutputStream> outputStream() = 0;
    // Creates (or empties) a wave file in `format`; null when it cannot be created.
    virtual std::shared_ptr<OutputStream> bindWaveFile(const QString& path,
                                                       const AudioFormat& format) = 0;
    // Later speech goes to `stream`.
    virtual bool setOutput(std::shared_ptr<OutputStream> stream) = 0;

    // Called with a SpeechEventId on the thread that created the voice, from its event loop; the
    // reason is None except for kSpeechFailed.
    using EventHandler = std::function<void(int eventId, SpeechError reason)>;
    virtual void setEventHandler(EventHandler handler) = 0;
};

class SpeechService {
public:
    virtual ~SpeechService() = default;

    // A voice with the service's default voice, rate and audio output; null when unavailable.
    virtual std::unique_ptr<Voice> createVoice() = 0;
    // The installed voices in the service's order; nullopt when they cannot be enumerated.
    virtual std::optional<std::vector<VoiceToken>> voiceTokens() = 0;
};

} // namespace speech
