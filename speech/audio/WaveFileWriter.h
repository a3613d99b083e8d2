// Writing PCM into a wave file: RIFF while it fits, RF64 beyond the 4 GiB RIFF limit.
#pragma once

#include "speech/SpeechService.h"

#include <QFile>
#include <QString>

namespace speech {

// The header reserves room (a JUNK chunk) for the RF64 size chunk, so that a file that outgrows
// RIFF is turned into RF64 in place when it is closed. Until then the header describes an empty
// file, and close() writes the real sizes; the file is never left with a header that lies.
class WaveFileWriter {
public:
    static constexpr quint64 kRiffLimit = 0xFFFFFFFFu;
    static constexpr qint64 kHeaderSize = 80;

    // `riffLimit`: the largest RIFF size field a plain RIFF file may carry (tests use a small one).
    explicit WaveFileWriter(quint64 riffLimit = kRiffLimit) : riffLimit_(riffLimit) {}
    ~WaveFileWriter();
    WaveFileWriter(const WaveFileWriter&) = delete;
    WaveFileWriter& operator=(const WaveFileWriter&) = delete;

    // Creates the file, or empties it if it exists, and writes the header. PCM formats only.
    bool open(const QString& path, const AudioFormat& format);
    bool write(const char* data, qint64 size);
    // Completes the header with the sizes of the data on disk and closes the file.
    bool close();

    bool isOpen() const { return file_.isOpen(); }
    // Why the first call that failed since open() failed ("No space left on device").
    QString errorString() const { return error_; }

private:
    bool writeHeader(quint64 dataSize);
    bool writeAll(const char* data, qint64 size);
    // Keeps the reason of the first failure; returns false.
    bool noteError();

    quint64 riffLimit_;
    QFile file_;
    AudioFormat format_;
    QString error_;
};

} // namespace speech
