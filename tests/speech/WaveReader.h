// Reading a wave file back in tests: its format, its samples, and measures of its sound.
#pragma once

#include "speech/audio/AudioFormat.h"

#include <QFile>
#include <QVector>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <optional>

namespace testing {

struct Wave {
    speech::AudioFormat format;
    QVector<qint16> samples; // 16-bit PCM only

    double seconds() const {
        return format.sampleRate > 0 ? double(samples.size()) / format.sampleRate : 0;
    }
};

// A RIFF/WAVE file whose chunk sizes agree with its length; nullopt for anything else.
inline std::optional<Wave> ReadWave(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    const auto u16 = [&](qsizetype at) {
        return qFromLittleEndian<quint16>(bytes.constData() + at);
    };
    const auto u32 = [&](qsizetype at) {
        return qFromLittleEndian<quint32>(bytes.constData() + at);
    };
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE" ||
        u32(4) != quint32(bytes.size() - 8)) {
        return std::nullopt;
    }
    Wave wave;
    bool haveFormat = false;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = u32(at + 4);
        if (at + 8 + qsizetype(size) > bytes.size()) {
            return std::nullopt;
        }
        // PCM, plain or as WAVE_FORMAT_EXTENSIBLE with the PCM sub-format.
        const bool pcm =
            id == "fmt " && size >= 16 &&
            (u16(at + 8) == 1 || (u16(at + 8) == 0xFFFE && size >= 40 && u16(at + 8 + 24) == 1));
        if (pcm) {
            wave.format = {int(u32(at + 12)), int(u16(at + 10)), int(u16(at + 22))};
            haveFormat = true;
        } else if (id == "data" && haveFormat && wave.format.bitsPerSample == 16) {
            wave.samples.resize(size / 2);
            if (!wave.samples.isEmpty()) { // an empty vector has no storage to copy into
                qFromLittleEndian<qint16>(bytes.constData() + at + 8, size / 2,
                                          wave.samples.data());
            }
            if (at + 8 + qsizetype(size) + size % 2 != bytes.size()) {
                return std::nullopt;
            }
            return wave;
        }
        at += 8 + size + size % 2;
    }
    return std::nullopt;
}

inline double Rms(const qint16* samples, qsizetype count) {
    if (count <= 0) {
        return 0;
    }
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i) {
        sum += double(samples[i]) * samples[i];
    }
    return std::sqrt(sum / double(count));
}

inline double Rms(const QVector<qint16>& samples) {
    return Rms(samples.constData(), samples.size());
}

// Seconds from the first to the last sample louder than the threshold: the speech itself,
// without the silence at either end.
inline double SpeechSeconds(const Wave& wave, int threshold = 200) {
    qsizetype first = 0;
    qsizetype last = wave.samples.size();
    while (first < last && std::abs(wave.samples[first]) <= threshold) {
        ++first;
    }
    while (last > first && std::abs(wave.samples[last - 1]) <= threshold) {
        --last;
    }
    return wave.format.sampleRate > 0 ? double(last - first) / wave.format.sampleRate : 0;
}

// How alike two recordings sound, from -1 to 1: the best correlation of the shorter one's
// loudness and zero-crossing rate, 10 ms at a time, with a stretch of the longer one, aligned to
// the millisecond. The same words by the same voice score near 1 even when the samples differ
// slightly; the same letters read in another language score far lower.
inline double Similarity(const QVector<qint16>& a, const QVector<qint16>& b) {
    constexpr qsizetype kFrame = 220; // 10 ms at 22050 Hz
    constexpr qsizetype kHop = 22;    // 1 ms
    constexpr qsizetype kHopsPerFrame = kFrame / kHop;
    struct Features {
        QVector<double> energy;
        QVector<double> crossings;
    };
    const auto featuresOf = [](const QVector<qint16>& samples, qsizetype hop) {
        Features features;
        for (qsizetype at = 0; at + kFrame <= samples.size(); at += hop) {
            const double rms = Rms(samples.constData() + at, kFrame);
            int crossings = 0;
            for (qsizetype i = at + 1; i < at + kFrame; ++i) {
                crossings += (samples[i - 1] < 0) != (samples[i] < 0);
            }
            features.energy.append(std::log(1 + rms * rms));
            features.crossings.append(double(crossings) / kFrame);
        }
        return features;
    };
    // Correlation of y with every kHopsPerFrame-th value of x from `offset` on.
    const auto correlation = [](const QVector<double>& x, qsizetype offset,
                                const QVector<double>& y) {
        const qsizetype n = y.size();
        const auto xAt = [&](qsizetype i) { return x[offset + i * kHopsPerFrame]; };
        double meanX = 0, meanY = 0;
        for (qsizetype i = 0; i < n; ++i) {
            meanX += xAt(i);
            meanY += y[i];
        }
        meanX /= double(n);
        meanY /= double(n);
        double xy = 0, xx = 0, yy = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const double dx = xAt(i) - meanX;
            const double dy = y[i] - meanY;
            xy += dx * dy;
            xx += dx * dx;
            yy += dy * dy;
        }
        return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
    };
    const QVector<qint16>& longer = a.size() >= b.size() ? a : b;
    const QVector<qint16>& shorter = a.size() >= b.size() ? b : a;
    const Features hay = featuresOf(longer, kHop);
    const Features needle = featuresOf(shorter, kFrame);
    const qsizetype span = (needle.energy.size() - 1) * kHopsPerFrame;
    if (needle.energy.size() < 2) {
        return 0;
    }
    double best = -1;
    for (qsizetype offset = 0; offset + span < hay.energy.size(); ++offset) {
        const double score = (correlation(hay.energy, offset, needle.energy) +
                              correlation(hay.crossings, offset, needle.crossings)) /
                             2;
        best = std::max(best, score);
    }
    return best;
}

struct Silence {
    double at;      // seconds from the start of the file
    double seconds; // how long it lasts
};

// The silences between the first and the last sound that last at least `minimum` seconds: runs of
// 10 ms frames whose samples all stay within `threshold`.
inline QVector<Silence> Silences(const Wave& wave, double minimum, int threshold = 200) {
    const qsizetype frame = std::max(1, wave.format.sampleRate / 100);
    const auto quiet = [&](qsizetype at) {
        const qsizetype end = std::min(at + frame, wave.samples.size());
        return std::all_of(wave.samples.cbegin() + at, wave.samples.cbegin() + end,
                           [&](qint16 sample) { return std::abs(sample) <= threshold; });
    };
    QVector<Silence> silences;
    qsizetype quietSince = -1; // start of the quiet frames after a sound; -1 while not quiet
    bool heardSound = false;
    for (qsizetype at = 0; at < wave.samples.size(); at += frame) {
        if (quiet(at)) {
            if (heardSound && quietSince < 0) {
                quietSince = at;
            }
            continue;
        }
        if (quietSince >= 0) {
            const double seconds = double(at - quietSince) / wave.format.sampleRate;
            if (seconds >= minimum) {
                silences.append({double(quietSince) / wave.format.sampleRate, seconds});
            }
            quietSince = -1;
        }
        heardSound = true;
    }
    return silences;
}

// The samples without the silence at their end.
inline QVector<qint16> WithoutTrailingSilence(const QVector<qint16>& samples, int threshold = 200) {
    qsizetype end = samples.size();
    while (end > 0 && std::abs(samples[end - 1]) <= threshold) {
        --end;
    }
    return samples.first(end);
}

} // namespace testing
