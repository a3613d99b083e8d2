// The speech service the speech object talks to: voice tokens with descriptions, and a voice that
// speaks on the sound server, stops, waits, changes rate and renders into sound files.
//
// Back-ends implement these two small interfaces; tests use a fake with fixed timing.
#pragma once

#include <QMap>
#include <QString>
#include <QtGlobal>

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

// What the text given to a voice is.
enum class TextKind {
    Plain,    // the text to be spoken
    FileName, // the name of a text file whose content is spoken
    Markup,   // speech markup (SSML)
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

// What a voice tells its event handler about the speech it was given.
enum class SpeechEventKind {
    StreamStart, // the speech of a request begins
    StreamEnd,   // it has been spoken to its end, or stopped
    // The speech of a request could not start on its output or broke off midway; it comes in
    // place of the stream end, with the reason. The rest of the request is dropped.
    SpeechFailed,
};

// Told on the rendering thread how far the speech written so far has come in its text: `done` of
// `total` characters. Returning false cancels the rendering.
using RenderProgress = std::function<bool(qsizetype done, qsizetype total)>;

class Voice {
public:
    virtual ~Voice() = default;

    // Speaks with the token's voice from now on.
    virtual bool setVoice(const QString& tokenId) = 0;
    // -10..10, 0 is the normal rate; applies from the next clause on.
    virtual bool setRate(int rate) = 0;

    // Queues `text` to be spoken on the sound server after the speech already queued, and returns
    // at once. False, with the reason in lastError(), when the request cannot be taken (the sound
    // server cannot take speech now, the text file cannot be read); a request taken that fails
    // later raises SpeechFailed.
    virtual bool speak(const QString& text, TextKind kind) = 0;
    // Drops the queued speech and silences the speech under way, whose stream then ends.
    virtual void stop() = 0;
    // Blocks until the queued speech has been spoken or `milliseconds` pass; negative waits
    // without limit.
    virtual void waitUntilDone(int milliseconds) = 0;

    // Renders `text` into the sound file `path` at the engine's pace and returns when it is done,
    // on the calling thread; speech under way pauses meanwhile. The extension picks the file's
    // format. True when the whole text reached the file and the file is complete under its name.
    // Otherwise false, with the reason in lastError(), and no file under the name: one that was
    // there before stays as it was. An empty text makes a file that holds no sound. `progress`,
    // when given, is told how far the rendering has come and may cancel it. The rendering raises
    // StreamStart and StreamEnd as speech does.
    virtual bool renderToFile(const QString& path, const QString& text, TextKind kind,
                              RenderProgress progress = {}) = 0;

    // Why the last speak or renderToFile on this voice failed; None after one that succeeded.
    virtual SpeechError lastError() const = 0;

    // Called on the thread that created the voice, from its event loop; the reason is None except
    // for SpeechFailed.
    using EventHandler = std::function<void(SpeechEventKind kind, SpeechError reason)>;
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
