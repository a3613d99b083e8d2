// A wave file as a voice's output; the file is complete once complete() has been called or the
// last reference has been released.
#pragma once

#include "speech/audio/PcmOutput.h"
#include "speech/audio/WaveFileWriter.h"

#include <memory>
#include <mutex>

namespace speech {

class WaveFileOutput final : public PcmOutput {
public:
    // Creates (or empties) the file; null (logged) when it cannot be created or `format` is not
    // PCM.
    static std::shared_ptr<WaveFileOutput> Create(const QString& path, const AudioFormat& format);
    ~WaveFileOutput() override;

    AudioFormat format() const override { return format_; }
    bool paced() const override { return false; }
    bool prepare() override { return true; }
    bool begin(const StopCheck&) override { return true; }
    bool write(const qint16* samples, qsizetype count, const StopCheck& stopped) override;
    void end(const StopCheck&) override {}
    SpeechError failure() const override { return SpeechError::FileNotWritable; }
    // Later writes fail.
    bool complete() override;

private:
    WaveFileOutput(const QString& path, const AudioFormat& format);

    QString path_;
    AudioFormat format_;
    std::mutex mutex_;
    WaveFileWriter writer_;
    bool failed_ = false;
};

} // namespace speech
