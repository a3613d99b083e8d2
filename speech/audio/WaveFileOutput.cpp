// Wave file output: writes go straight to the file; the first failure is logged, and every later
// write and the completion report it.
#include "speech/audio/WaveFileOutput.h"

#include <QDebug>
#include <QSysInfo>
#include <QtEndian>

namespace speech {

std::shared_ptr<WaveFileOutput> WaveFileOutput::Create(const QString& path,
                                                       const AudioFormat& format) {
    std::shared_ptr<WaveFileOutput> output(new WaveFileOutput(path, format));
    if (!output->writer_.isOpen()) {
        qWarning().noquote() << QStringLiteral("Cannot create the wave file %1: %2")
                                    .arg(path, output->writer_.errorString());
        return nullptr;
    }
    return output;
}

WaveFileOutput::WaveFileOutput(const QString& path, const AudioFormat& format)
    : path_(path), format_(format) {
    writer_.open(path, format);
}

WaveFileOutput::~WaveFileOutput() {
    complete();
}

bool WaveFileOutput::complete() {
    const std::lock_guard lock(mutex_);
    if (writer_.isOpen() && !writer_.close() && !failed_) {
        failed_ = true;
        qWarning().noquote() << QStringLiteral("Cannot complete the wave file %1: %2")
                                    .arg(path_, writer_.errorString());
    }
    return !failed_;
}

bool WaveFileOutput::write(const qint16* samples, qsizetype count, const StopCheck& stopped) {
    if (stopped()) {
        return false;
    }
    const std::lock_guard lock(mutex_);
    if (failed_ || !writer_.isOpen()) {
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
        qWarning().noquote() << QStringLiteral("Cannot write the wave file %1: %2")
                                    .arg(path_, writer_.errorString());
        return false;
    }
    return true;
}

} // namespace speech
