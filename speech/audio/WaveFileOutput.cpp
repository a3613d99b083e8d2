// Sound file output: libsndfile encodes into a QSaveFile, which is renamed over the target when
// complete and removed when given up. The first failure is logged, and every later write and the
// completion report it.
#include "speech/audio/WaveFileOutput.h"

#include <QDebug>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace speech {
namespace {

// The Opus stream's rate: both the rate declared to libsndfile and the soxr output rate use it, so
// the two always agree.
constexpr int kOpusSampleRate = 24000;

// Wave and Rf64 both open as RF64; for Wave, open() then turns on libsndfile's auto-downgrade so
// that a file that fits is written as plain RIFF. The trailing zero is reached only for a value
// outside the enumerators.
int SndfileFormat(SoundFileType type) {
    switch (type) {
    case SoundFileType::Wave:
    case SoundFileType::Rf64:
        return SF_FORMAT_RF64 | SF_FORMAT_PCM_16;
    case SoundFileType::Flac:
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case SoundFileType::OggVorbis:
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case SoundFileType::OggOpus:
        return SF_FORMAT_OGG | SF_FORMAT_OPUS;
    case SoundFileType::Mp3:
        return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    }
    return 0;
}

// libsndfile's reason without its decoration ("System error : File too large." gives "File too
// large").
QString Reason(const char* text) {
    QString reason = QString::fromLocal8Bit(text).trimmed();
    reason.remove(QRegularExpression(QStringLiteral("^System error\\s*:\\s*")));
    if (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return reason;
}

} // namespace

// The suffix is what follows the last dot, so "talk.tar.FLAC" gives Flac and a name without a dot
// gives Wave.
SoundFileType SoundFileTypeFor(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("rf64"))
        return SoundFileType::Rf64;
    if (suffix == QLatin1String("flac"))
        return SoundFileType::Flac;
    if (suffix == QLatin1String("ogg") || suffix == QLatin1String("oga"))
        return SoundFileType::OggVorbis;
    if (suffix == QLatin1String("opus"))
        return SoundFileType::OggOpus;
    if (suffix == QLatin1String("mp3"))
        return SoundFileType::Mp3;
    return SoundFileType::Wave;
}

// The constructor is private, hence new instead of make_shared. When open() fails, the object dies
// here; its destructor's complete() then returns at once, because open() left finished_ set.
std::shared_ptr<WaveFileOutput> WaveFileOutput::Create(const QString& path,
                                                       const AudioFormat& format) {
    std::shared_ptr<WaveFileOutput> output(new WaveFileOutput(path, format));
    if (!output->open())
        return nullptr;
    return output;
}

WaveFileOutput::WaveFileOutput(const QString& path, const AudioFormat& format)
    : path_(path), format_(format), type_(SoundFileTypeFor(path)), file_(path) {}

// complete() does nothing when the file was already completed or discarded. The resampler is freed
// only after that, once the encoder thread has been joined.
WaveFileOutput::~WaveFileOutput() {
    complete();
    if (resampler_)
        soxr_delete(resampler_);
}

// libsndfile writes through these into the QSaveFile's descriptor, so that every failed write is
// seen with its reason (some of libsndfile's encoders do not check their writes).
sf_count_t WaveFileOutput::VirtualLength(void* self) {
    struct stat status {};
    if (fstat(static_cast<WaveFileOutput*>(self)->file_.handle(), &status) != 0)
        return -1;
    return status.st_size;
}

sf_count_t WaveFileOutput::VirtualSeek(sf_count_t offset, int whence, void* self) {
    return lseek(static_cast<WaveFileOutput*>(self)->file_.handle(), offset, whence);
}

sf_count_t WaveFileOutput::VirtualRead(void*, sf_count_t, void*) {
    return 0; // written only
}

// Loops over short writes and retries writes cut by a signal. A write that returns 0 is recorded
// as "no space". Only the first error is kept, and the count returned is what really reached the
// file, so libsndfile sees a short write.
sf_count_t WaveFileOutput::VirtualWrite(const void* data, sf_count_t count, void* self) {
    auto* output = static_cast<WaveFileOutput*>(self);
    const auto* bytes = static_cast<const char*>(data);
    sf_count_t written = 0;
    while (written < count) {
        const ssize_t result =
            ::write(output->file_.handle(), bytes + written, static_cast<size_t>(count - written));
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0) {
            if (output->ioError_.isEmpty())
                output->ioError_ =
                    QString::fromLocal8Bit(std::strerror(result < 0 ? errno : ENOSPC));
            break;
        }
        written += result;
    }
    return written;
}

sf_count_t WaveFileOutput::VirtualTell(void* self) {
    return lseek(static_cast<WaveFileOutput*>(self)->file_.handle(), 0, SEEK_CUR);
}

// libsndfile 1.2 gives a wave file without samples, downgraded from RF64, a RIFF size 8 bytes
// short. A file that stayed RIFF holds its size less 8 there in any case.
void WaveFileOutput::mendRiffSize() {
    // Example: a 1000-byte RIFF file gets 992 at byte offset 4. A file whose size less 8 does not
    // fit 32 bits stayed RF64 and is left alone.
    const sf_count_t size = VirtualLength(this);
    if (size < 12 || size - 8 > sf_count_t(0xFFFFFFFFu))
        return; // RF64: the size is in its ds64 chunk
    const quint32 riffSize = qToLittleEndian(quint32(size - 8));
    // pwrite leaves the descriptor's file position where it was.
    if (pwrite(file_.handle(), &riffSize, sizeof riffSize, 4) != sizeof riffSize &&
        ioError_.isEmpty())
        ioError_ = QString::fromLocal8Bit(std::strerror(errno));
}

bool WaveFileOutput::open() {
    // Nothing to complete when opening fails.
    finished_ = true;
    // Only 16 bits per sample, since frames go through sf_writef_short.
    if (format_.bitsPerSample != 16 || format_.channels <= 0 || format_.sampleRate <= 0) {
        qWarning().noquote()
            << QStringLiteral("Cannot create the wave file %1: not a 16-bit PCM format").arg(path_);
        return false;
    }
    // Unbuffered: a failed write (a full disk) fails at once.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        qWarning().noquote()
            << QStringLiteral("Cannot create the wave file %1: %2").arg(path_, file_.errorString());
        return false;
    }
    SF_INFO info{};
    info.samplerate = type_ == SoundFileType::OggOpus ? kOpusSampleRate : format_.sampleRate;
    info.channels = format_.channels;
    info.format = SndfileFormat(type_);
    // One static table serves every instance; the instance itself reaches the callbacks as the
    // `this` user pointer.
    static SF_VIRTUAL_IO virtualIo{VirtualLength, VirtualSeek, VirtualRead, VirtualWrite,
                                   VirtualTell};
    sound_ = sf_open_virtual(&virtualIo, SFM_WRITE, &info, this);
    // A write that failed while libsndfile wrote the header leaves an open handle over a damaged
    // file, so that case is handled as a failure to open.
    if (sound_ != nullptr && !ioError_.isEmpty()) {
        sf_close(sound_);
        sound_ = nullptr;
    }
    if (sound_ == nullptr) {
        // With a null handle, sf_strerror reports why the last open failed.
        const QString reason = ioError_.isEmpty() ? Reason(sf_strerror(nullptr)) : ioError_;
        qWarning().noquote()
            << QStringLiteral("Cannot create the wave file %1: %2").arg(path_, reason);
        // Cancelling and then committing deletes the temporary file and leaves any existing file
        // under the target name as it was.
        file_.cancelWriting();
        file_.commit(); // removes the temporary file
        return false;
    }
    if (type_ == SoundFileType::Wave)
        sf_command(sound_, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    if (type_ == SoundFileType::OggOpus) {
        // Interleaved 16-bit samples on both sides, so blocks pass straight from the engine to
        // soxr and from soxr to libsndfile.
        const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        soxr_error_t error = nullptr;
        resampler_ =
            soxr_create(format_.sampleRate, kOpusSampleRate,
                        static_cast<unsigned>(format_.channels), &error, &io, &quality, nullptr);
        if (error != nullptr) {
            qWarning().noquote() << QStringLiteral("Cannot create the wave file %1: %2")
                                        .arg(path_, QString::fromLatin1(error));
            sf_close(sound_);
            sound_ = nullptr;
            file_.cancelWriting();
            file_.commit();
            return false;
        }
    }
    // Cleared only once everything is open, so complete() and discard() tear down only a fully
    // opened file. The thread starts last and uses this; complete() or discard() joins it before
    // anything is freed.
    finished_ = false;
    encoder_ = std::thread([this] { encodePending(); });
    return true;
}

void WaveFileOutput::fail(const QString& what, const QString& reason) {
    if (!failed_) {
        qWarning().noquote()
            << QStringLiteral("Cannot %1 the wave file %2: %3").arg(what, path_, reason);
    }
    failed_ = true;
}

// A write error recorded by VirtualWrite wins, even when sf_writef_short claims every frame was
// written.
bool WaveFileOutput::writeFrames(const qint16* samples, sf_count_t frames) {
    const sf_count_t written = sf_writef_short(sound_, samples, frames);
    if (!ioError_.isEmpty()) {
        fail(QStringLiteral("write"), ioError_);
        return false;
    }
    if (written != frames) {
        fail(QStringLiteral("write"), Reason(sf_strerror(sound_)));
        return false;
    }
    framesWritten_ += frames;
    return true;
}

bool WaveFileOutput::encode(const qint16* samples, qsizetype count) {
    // A trailing partial frame is dropped: 5 samples in stereo give 2 frames.
    const sf_count_t frames = count / format_.channels;
    if (resampler_ == nullptr)
        return writeFrames(samples, frames);
    // Room for about twice the input plus a margin. The loop does not depend on this being enough:
    // soxr may take only part of the input per call, and the rest is offered again.
    resampled_.resize(static_cast<std::size_t>(count) * 2 + 256);
    size_t offered = static_cast<size_t>(frames);
    const qint16* in = samples;
    while (offered > 0) {
        size_t taken = 0;
        size_t produced = 0;
        const size_t room = resampled_.size() / static_cast<size_t>(format_.channels);
        if (soxr_process(resampler_, in, offered, &taken, resampled_.data(), room, &produced)) {
            fail(QStringLiteral("write"), QStringLiteral("resampling failed"));
            return false;
        }
        if (!writeFrames(resampled_.data(), static_cast<sf_count_t>(produced)))
            return false;
        in += taken * static_cast<size_t>(format_.channels);
        offered -= taken;
    }
    return true;
}

// A null input tells soxr that the input has ended. It then hands out its buffered tail in pieces
// of at most `room` frames, until a call produces none.
bool WaveFileOutput::flushResampler() {
    if (resampler_ == nullptr)
        return true;
    resampled_.resize(4096);
    const size_t room = resampled_.size() / static_cast<size_t>(format_.channels);
    for (;;) {
        size_t produced = 0;
        if (soxr_process(resampler_, nullptr, 0, nullptr, resampled_.data(), room, &produced))
            return false;
        if (produced == 0)
            return true;
        if (!writeFrames(resampled_.data(), static_cast<sf_count_t>(produced)))
            return false;
    }
}

bool WaveFileOutput::write(const qint16* samples, qsizetype count, const StopCheck& stopped) {
    if (stopped()) {
        giveUp();
        return false;
    }
    // The handler and the counts are copied under the lock but called outside it, so a slow
    // handler does not hold up reached() or the encoder.
    RenderProgress progress;
    qsizetype done = 0;
    qsizetype total = 0;
    {
        const std::lock_guard lock(mutex_);
        progress = progress_;
        done = done_;
        total = total_;
    }
    if (progress && !progress(done, total)) {
        giveUp();
        return false;
    }
    std::unique_lock lock(mutex_);
    // The engine runs ahead of the encoder by a bounded stretch of sound.
    changed_.wait(lock, [this] {
        return pending_.size() < kMaxPendingBlocks || failed_ || givenUp_ || finished_;
    });
    // finished_ also catches a write that races with complete() or discard().
    if (finished_ || failed_ || givenUp_)
        return false;
    // The block is copied, so the caller's buffer may be reused as soon as this returns.
    pending_.emplace_back(samples, samples + count);
    // The encoder takes the blocks a batch at a time: two threads that woke each other for every
    // block would spend more time switching than encoding.
    if (pending_.size() >= kBatchBlocks)
        changed_.notify_all();
    return true;
}

// The encoder thread: encodes the blocks in order until the file is completed or given up.
void WaveFileOutput::encodePending() {
    // The lock is held only while waiting and swapping the queue. Encoding runs unlocked so that
    // write() can keep queueing.
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock,
                      [this] { return pending_.size() >= kBatchBlocks || closing_ || givenUp_; });
        // With closing_ set and blocks left, one more pass encodes them before the thread exits.
        if (givenUp_ || failed_ || (closing_ && pending_.empty()))
            return;
        std::deque<std::vector<qint16>> batch;
        batch.swap(pending_);
        lock.unlock();
        changed_.notify_all(); // room for the writer
        bool encoded = true;
        for (const std::vector<qint16>& block : batch) {
            // givenUp_ is checked before each block, so a stop drops the rest of the batch.
            if (givenUp_ || !(encoded = encode(block.data(), qsizetype(block.size()))))
                break;
        }
        lock.lock();
        // Wakes a writer waiting for room; it sees failed_ and returns false.
        if (!encoded) {
            changed_.notify_all();
            return;
        }
    }
}

// The flag is set under the mutex, so a waiter cannot check its predicate and then sleep through
// the notify.
void WaveFileOutput::giveUp() {
    {
        const std::lock_guard lock(mutex_);
        givenUp_ = true;
    }
    changed_.notify_all();
}

// Lets the encoder thread finish what it holds (or drop it when given up) and waits for it.
void WaveFileOutput::stopEncoder() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    if (encoder_.joinable())
        encoder_.join();
}

// Otherwise nothing happens: the file spans utterances until complete().
void WaveFileOutput::end(const StopCheck& stopped) {
    if (stopped())
        giveUp();
}

// Stored for the progress handler, which the next write() calls.
void WaveFileOutput::reached(qsizetype done, qsizetype total) {
    const std::lock_guard lock(mutex_);
    done_ = done;
    total_ = total;
}

void WaveFileOutput::setProgressHandler(RenderProgress handler) {
    const std::lock_guard lock(mutex_);
    progress_ = std::move(handler);
}

bool WaveFileOutput::closeEncoder() {
    if (sound_ == nullptr)
        return true;
    bool finished = failed_ || givenUp_;
    if (!finished) {
        // A compressed file without a single frame is one that players (and libsndfile) refuse:
        // a speechless rendering gets a moment of silence instead.
        if (framesWritten_ == 0 && type_ != SoundFileType::Wave && type_ != SoundFileType::Rf64) {
            // Sample rate / 20 frames is 50 ms: 22050 Hz stereo gives 1102 frames, 2204 samples.
            const std::vector<qint16> silence(
                static_cast<std::size_t>(format_.sampleRate / 20 * format_.channels), 0);
            encode(silence.data(), qsizetype(silence.size()));
        }
        // A failed or given-up file is closed without flushing the resampler.
        finished = flushResampler();
    }
    const int status = sf_close(sound_);
    sound_ = nullptr;
    // Only a Wave file can have been downgraded to RIFF, and only a cleanly closed one is mended.
    if (status == 0 && ioError_.isEmpty() && type_ == SoundFileType::Wave)
        mendRiffSize();
    if (!ioError_.isEmpty()) {
        fail(QStringLiteral("complete"), ioError_);
        return false;
    }
    if (status != 0) {
        fail(QStringLiteral("complete"), Reason(sf_error_number(status)));
        return false;
    }
    return finished && !failed_;
}

// The test-and-set under the lock lets the first of complete(), discard() and the destructor do
// the work. A later call only reports the outcome.
bool WaveFileOutput::complete() {
    {
        const std::lock_guard lock(mutex_);
        if (finished_)
            return !failed_ && !givenUp_;
        finished_ = true;
    }
    // The encoder thread must have exited before this thread touches sound_ and the resampler.
    stopEncoder();
    const bool closed = closeEncoder();
    if (!closed || failed_ || givenUp_) {
        file_.cancelWriting();
        file_.commit(); // removes the temporary file
        return false;
    }
    // Commit renames the temporary file over the target.
    if (!file_.commit()) {
        fail(QStringLiteral("complete"), file_.errorString());
        return false;
    }
    return true;
}

void WaveFileOutput::discard() {
    {
        const std::lock_guard lock(mutex_);
        if (finished_)
            return;
        finished_ = true;
    }
    // Given up before the encoder is stopped, so queued blocks are dropped rather than encoded.
    // closeEncoder's result does not matter here, as the temporary file is removed anyway.
    giveUp();
    stopEncoder();
    closeEncoder();
    file_.cancelWriting();
    file_.commit();
}

} // namespace speech
