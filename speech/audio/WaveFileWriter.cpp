// Wave file layout: RIFF header, JUNK (or ds64) chunk, fmt chunk, data chunk.
#include "speech/audio/WaveFileWriter.h"

#include <QtEndian>

#include <algorithm>

namespace speech {
namespace {

constexpr quint32 kSizeChunkSize = 28; // ds64: RIFF size, data size, sample count, table length
constexpr quint32 kFormatChunkSize = 16;
constexpr quint16 kPcmFormatTag = 1;
constexpr quint32 kUnknownSize = 0xFFFFFFFFu;

class HeaderBuilder {
public:
    void tag(const char (&id)[5]) { append(id, 4); }
    void u16(quint16 value) {
        const quint16 le = qToLittleEndian(value);
        append(&le, sizeof le);
    }
    void u32(quint32 value) {
        const quint32 le = qToLittleEndian(value);
        append(&le, sizeof le);
    }
    void u64(quint64 value) {
        const quint64 le = qToLittleEndian(value);
        append(&le, sizeof le);
    }
    void zeros(int count) { bytes_.append(count, '\0'); }
    const QByteArray& bytes() const { return bytes_; }

private:
    void append(const void* data, qsizetype size) {
        bytes_.append(static_cast<const char*>(data), size);
    }
    QByteArray bytes_;
};

} // namespace

WaveFileWriter::~WaveFileWriter() {
    close();
}

bool WaveFileWriter::open(const QString& path, const AudioFormat& format) {
    close();
    error_.clear();
    if (format.sampleRate <= 0 || format.channels <= 0 || format.bitsPerSample <= 0 ||
        format.bitsPerSample % 8 != 0) {
        error_ = QStringLiteral("not a PCM format");
        return false;
    }
    format_ = format;
    file_.setFileName(path);
    // Unbuffered: a write that fails (a full disk) fails at once, and nothing is left in a buffer
    // to be written later at the wrong place.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        return noteError();
    }
    if (!writeHeader(0)) {
        file_.close();
        return false;
    }
    return true;
}

bool WaveFileWriter::write(const char* data, qint64 size) {
    return file_.isOpen() && writeAll(data, size);
}

bool WaveFileWriter::close() {
    if (!file_.isOpen()) {
        return false;
    }
    // The sizes come from what reached the disk, whole frames only, so that a failed write
    // (a full disk) still leaves a consistent file.
    const qint64 blockAlign = format_.channels * format_.bitsPerSample / 8;
    qint64 dataSize = std::max<qint64>(0, file_.size() - kHeaderSize);
    dataSize -= dataSize % blockAlign;
    bool ok = file_.resize(kHeaderSize + dataSize) || noteError();
    if (ok && dataSize % 2 != 0) {
        ok = (file_.seek(kHeaderSize + dataSize) || noteError()) && writeAll("\0", 1);
    }
    ok = writeHeader(static_cast<quint64>(dataSize)) && ok;
    file_.close();
    if (file_.error() != QFileDevice::NoError) {
        ok = noteError();
    }
    return ok;
}

bool WaveFileWriter::writeAll(const char* data, qint64 size) {
    // A write cut short reports no error; the next one tells why.
    while (size > 0) {
        const qint64 written = file_.write(data, size);
        if (written <= 0) {
            return noteError();
        }
        data += written;
        size -= written;
    }
    return true;
}

bool WaveFileWriter::noteError() {
    if (error_.isEmpty()) {
        error_ = file_.errorString();
    }
    return false;
}

bool WaveFileWriter::writeHeader(quint64 dataSize) {
    const quint32 blockAlign = static_cast<quint32>(format_.channels * format_.bitsPerSample / 8);
    const quint64 paddedData = dataSize + dataSize % 2;
    const quint64 riffSize = static_cast<quint64>(kHeaderSize) - 8 + paddedData;
    const bool rf64 = riffSize > std::min(riffLimit_, kRiffLimit);

    HeaderBuilder header;
    header.tag(rf64 ? "RF64" : "RIFF");
    header.u32(rf64 ? kUnknownSize : static_cast<quint32>(riffSize));
    header.tag("WAVE");
    header.tag(rf64 ? "ds64" : "JUNK");
    header.u32(kSizeChunkSize);
    if (rf64) {
        header.u64(riffSize);
        header.u64(dataSize);
        header.u64(dataSize / blockAlign);
        header.u32(0); // no table of other chunk sizes
    } else {
        header.zeros(kSizeChunkSize);
    }
    header.tag("fmt ");
    header.u32(kFormatChunkSize);
    header.u16(kPcmFormatTag);
    header.u16(static_cast<quint16>(format_.channels));
    header.u32(static_cast<quint32>(format_.sampleRate));
    header.u32(static_cast<quint32>(format_.sampleRate) * blockAlign);
    header.u16(static_cast<quint16>(blockAlign));
    header.u16(static_cast<quint16>(format_.bitsPerSample));
    header.tag("data");
    header.u32(rf64 ? kUnknownSize : static_cast<quint32>(dataSize));
    Q_ASSERT(header.bytes().size() == kHeaderSize);

    const qint64 end = file_.pos();
    const bool ok = (file_.seek(0) || noteError()) &&
                    writeAll(header.bytes().constData(), header.bytes().size());
    return (file_.seek(std::max<qint64>(end, kHeaderSize)) || noteError()) && ok;
}

} // namespace speech
