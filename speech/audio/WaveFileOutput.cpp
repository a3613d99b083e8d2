// Wave file output: writes go straight to the file; a failed write is logged once.
#include "speech/audio/WaveFileOutput.h"

#include <QDebug>
#include <QSysInfo>
#include <QtEndian>

namespace speech {

std::shared_ptr<WaveFileOutput> WaveFileOutput::Create(const QString& path,
                                                       const AudioFormat& format) {
    std::shared_ptr<WaveFileOutput> output(new WaveFileOutput(path, format));
    if (!output->writer_.isOpen()) {
        return nullptr;
    }
    return output;
}

WaveFileOutput::WaveFileOutput(const QString& path, const AudioFormat& format)
    : path_(path), format_(format) {
    writer_.open(path, format);
}

WaveFileOutput::~WaveFileOutput() {
    if (writer_.isOpen() && !writer_.close() && !failed_) {
        qWarning().noquote() << "Cannot complete the wave file" << path_ << ":"
                             << writer_.errorString();
    }
}

bool WaveFileOutput::write(const qint16* samples, qsizetype count, const StopCheck& stopped) {
    if (stopped()) {
        return false;
    }
    const std::lock_guard lock(mutex_);
    if (failed_) {
        return false;
    }
    const qint64 bytes = count * static_cast<qint64>(sizeof(qint16));
    const char* data = reinterpret_cast<const char*>(samples);
    QByteArray littleEndian;
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian) {
        littleEndian.resize(bytes);
        qToLittleEndian<qint16>(samples, count, littleEndian.data());
        data = littleEndian.constData();
    }
    if (!writer_.write(data, bytes)) {
        failed_ = true;
        qWarning().noquote() << "Cannot write the wave file" << path_ << ":"
                             << writer_.errorString();
        return false;
    }
    return true;
}

} // namespace speech
