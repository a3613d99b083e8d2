// A sound file as a voice's output, written through libsndfile; the file's extension picks the
// format. The samples go into a temporary file beside the target, which takes the target's name
// only when the rendering is complete: a file under the chosen name is always a whole rendering,
// and a file that was there before stays until then.
#pragma once

#include "speech/audio/AudioFormat.h"
#include "speech/audio/PcmOutput.h"

#include <QSaveFile>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sndfile.h>

typedef struct soxr* soxr_t;

namespace speech {

enum class SoundFileType {
    Wave,      // .wav and any other name: 16-bit PCM, RIFF, RF64 once past the 4 GiB RIFF limit
    Rf64,      // .rf64: 16-bit PCM, always RF64
    Flac,      // .flac
    OggVorbis, // .ogg, .oga
    OggOpus,   // .opus: resampled to 24 kHz, as Opus takes only a few sample rates
    Mp3,       // .mp3
};

// The type that the extension of `path` names (any case); Wave for unknown and missing ones.
SoundFileType SoundFileTypeFor(const QString& path);

class WaveFileOutput final : public PcmOutput {
public:
    // Starts the file; null (logged) when it cannot be created or `format` is not 16-bit PCM.
    static std::shared_ptr<WaveFileOutput> Create(const QString& path, const AudioFormat& format);
    // Completes the file unless the rendering was stopped or failed, which discards it.
    ~WaveFileOutput() override;

    bool paced() const override { return false; }
    bool prepare() override { return true; }
    bool begin(const StopCheck&) override { return true; }
    // False, and the file is given up, once stopped, cancelled or failed.
    bool write(const qint16* samples, qsizetype count, const StopCheck& stopped) override;
    // A stopped utterance gives the file up.
    void end(const StopCheck& stopped) override;
    void reached(qsizetype done, qsizetype total) override;
    SpeechError failure() const override { return SpeechError::FileNotWritable; }
    // Completes the file once nothing more is written to it, putting it under its name. False
    // when something written did not reach the file (a full disk), or the rendering was stopped,
    // cancelled or failed; the file is then given up.
    bool complete();
    // Gives the file up: nothing is put under its name, and a file that was there before stays.
    void discard();
    // Tells `handler` how far the rendering has come; when it answers false, later writes fail.
    void setProgressHandler(RenderProgress handler);

private:
    WaveFileOutput(const QString& path, const AudioFormat& format);
    bool open();
    bool writeFrames(const qint16* samples, sf_count_t frames);
    bool encode(const qint16* samples, qsizetype count);
    bool flushResampler();
    void giveUp();
    void encodePending();
    void stopEncoder();
    // Closes the encoder; false (logged) when the file could not be finished.
    bool closeEncoder();
    void mendRiffSize();
    void fail(const QString& what, const QString& reason);

    static sf_count_t VirtualLength(void* self);
    static sf_count_t VirtualSeek(sf_count_t offset, int whence, void* self);
    static sf_count_t VirtualRead(void* data, sf_count_t count, void* self);
    static sf_count_t VirtualWrite(const void* data, sf_count_t count, void* self);
    static sf_count_t VirtualTell(void* self);

    QString path_;
    AudioFormat format_;
    SoundFileType type_;
    // Samples are encoded on a thread of their own, so that the engine renders meanwhile.
    static constexpr std::size_t kMaxPendingBlocks = 400;
    static constexpr std::size_t kBatchBlocks = 32;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_.
    std::deque<std::vector<qint16>> pending_;
    bool closing_ = false;  // no more blocks come
    bool finished_ = false; // completed or discarded
    RenderProgress progress_;
    qsizetype done_ = 0;
    qsizetype total_ = 0;
    std::thread encoder_;
    // Encoder state: the encoder thread's while it runs, the completing thread's afterwards.
    QSaveFile file_;
    SNDFILE* sound_ = nullptr;
    soxr_t resampler_ = nullptr;
    std::vector<qint16> resampled_;
    sf_count_t framesWritten_ = 0;
    QString ioError_; // the first failed write into the file
    std::atomic<bool> failed_{false};
    std::atomic<bool> givenUp_{false}; // stopped or cancelled
};

} // namespace speech
