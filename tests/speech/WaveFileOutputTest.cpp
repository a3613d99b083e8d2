// The sound file output: the extension picks the format, the file appears under its name only
// when complete, and a stopped, cancelled or failed rendering leaves the earlier file as it was.
#include "speech/audio/WaveFileOutput.h"
#include "FileSizeLimit.h"
#include "WaveReader.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <cmath>

using speech::AudioFormat;
using speech::PcmOutput;
using speech::WaveFileOutput;

namespace {

// Tests SoundFileTypeFor and WaveFileOutput by rendering a synthetic tone into files in a
// temporary directory and reading them back with libsndfile and the ReadWave helper. Samples go
// through WriteAll in fixed blocks, and complete() is what must make the file appear under its
// final name. The given-up, full-disk and refusal tests check both the bytes of a file written
// beforehand and the whole directory listing, so any file left beside it fails them. cleanup
// empties the shared directory after each test so those listings start clean.
const AudioFormat kSpeechFormat{22050, 1, 16};
// Stop checks passed to write and end: kGoing never asks to stop, kStopped asks at once.
const PcmOutput::StopCheck kGoing = [] { return false; };
const PcmOutput::StopCheck kStopped = [] { return true; };

// `seconds` of a 440 Hz tone at the speech format's rate.
std::vector<qint16> Tone(double seconds) {
    // 2.0 seconds gives 44100 samples; amplitude 8000 stays well inside the 16-bit range.
    std::vector<qint16> samples(static_cast<std::size_t>(seconds * kSpeechFormat.sampleRate));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<qint16>(
            8000 * std::sin(2 * M_PI * 440 * double(i) / kSpeechFormat.sampleRate));
    }
    return samples;
}

// Writes `samples` in blocks of a tenth of a second, as the engine hands them over.
bool WriteAll(WaveFileOutput& output, const std::vector<qint16>& samples,
              const PcmOutput::StopCheck& stopped = kGoing) {
    // 22050 / 10 = 2205 samples per block, so a 1.0 s tone is ten writes, while 0.15 s (3307
    // samples) is one full block and a last one of 1102.
    const qsizetype block = kSpeechFormat.sampleRate / 10;
    for (qsizetype at = 0; at < qsizetype(samples.size()); at += block) {
        const qsizetype count = std::min<qsizetype>(block, qsizetype(samples.size()) - at);
        // Stops at the first refused write, so no more blocks are offered once the output has
        // failed or been cancelled.
        if (!output.write(samples.data() + at, count, stopped)) {
            return false;
        }
    }
    return true;
}

struct SoundInfo {
    int major = 0;
    int subtype = 0;
    int sampleRate = 0;
    double seconds = 0;
};

std::optional<SoundInfo> ReadInfo(const QString& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (file == nullptr) {
        return std::nullopt;
    }
    // Counted by decoding: the header's frame count is not stored by every format.
    std::vector<short> buffer(4096);
    sf_count_t frames = 0;
    // Asks for 4096 / channels frames so the interleaved samples of every channel fit the
    // 4096-short buffer, and loops until a read yields no frames.
    for (sf_count_t got; (got = sf_readf_short(file, buffer.data(), 4096 / info.channels)) > 0;) {
        frames += got;
    }
    sf_close(file);
    // The masks split the format word into container and encoding; writesEachFormat compares the
    // container with its major column.
    return SoundInfo{info.format & SF_FORMAT_TYPEMASK, info.format & SF_FORMAT_SUBMASK,
                     info.samplerate, double(frames) / info.samplerate};
}

// The first four bytes name the container ("RIFF", "RF64", "fLaC", "OggS"); a file that cannot be
// opened gives an empty array.
QByteArray Magic(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(4) : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class WaveFileOutputTest : public QObject {
    Q_OBJECT

private slots:
    void extensionPicksTheType_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        using T = speech::SoundFileType;
        // Extension matching ignores letter case and looks only at the file name: "dir.x/a.Mp3" is
        // mp3, "dir.mp3/a" has no extension, and no or unknown extension falls back to Wave.
        QTest::newRow("wav") << "a.wav" << int(T::Wave);
        QTest::newRow("WAV upper case") << "a.WAV" << int(T::Wave);
        QTest::newRow("rf64") << "a.rf64" << int(T::Rf64);
        QTest::newRow("flac") << "a.flac" << int(T::Flac);
        QTest::newRow("ogg") << "a.ogg" << int(T::OggVorbis);
        QTest::newRow("opus") << "a.opus" << int(T::OggOpus);
        QTest::newRow("mp3") << "dir.x/a.Mp3" << int(T::Mp3);
        QTest::newRow("no extension") << "dir.mp3/a" << int(T::Wave);
        QTest::newRow("unknown extension") << "a.txt" << int(T::Wave);
    }
    void extensionPicksTheType() {
        QFETCH(QString, name);
        QFETCH(int, type);
        QCOMPARE(int(speech::SoundFileTypeFor(name)), type);
    }

    // Every format holds the whole rendering at its length; a .wav that fits RIFF is plain RIFF.
    void writesEachFormat_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<QByteArray>("magic");
        QTest::newRow("wav") << "a.wav" << int(SF_FORMAT_WAVEX) << 22050 << QByteArray("RIFF");
        // An unknown extension is written like .wav, as WAVEX with a RIFF header.
        QTest::newRow("other name")
            << "a.sound" << int(SF_FORMAT_WAVEX) << 22050 << QByteArray("RIFF");
        QTest::newRow("rf64") << "a.rf64" << int(SF_FORMAT_RF64) << 22050 << QByteArray("RF64");
        QTest::newRow("flac") << "a.flac" << int(SF_FORMAT_FLAC) << 22050 << QByteArray("fLaC");
        QTest::newRow("ogg") << "a.ogg" << int(SF_FORMAT_OGG) << 22050 << QByteArray("OggS");
        // Opus is read back at 24000 Hz although 22050 Hz was written, so only the duration is
        // compared with the input.
        QTest::newRow("opus") << "a.opus" << int(SF_FORMAT_OGG) << 24000 << QByteArray("OggS");
        // No leading bytes are compared for mp3.
        QTest::newRow("mp3") << "a.mp3" << int(SF_FORMAT_MPEG) << 22050 << QByteArray();
    }
    void writesEachFormat() {
        QFETCH(QString, name);
        QFETCH(int, major);
        QFETCH(int, sampleRate);
        QFETCH(QByteArray, magic);
        const QString path = dir.filePath(name);
        auto output = WaveFileOutput::Create(path, kSpeechFormat);
        QVERIFY(output);
        QVERIFY(WriteAll(*output, Tone(2.0)));
        QVERIFY(!QFile::exists(path)); // not before it is complete
        QVERIFY(output->complete());
        const std::optional<SoundInfo> info = ReadInfo(path);
        QVERIFY(info);
        QCOMPARE(info->major, major);
        QCOMPARE(info->sampleRate, sampleRate);
        // Allows 0.1 s either way around the 2 s written and shows the measured length when it
        // fails.
        QVERIFY2(std::abs(info->seconds - 2.0) < 0.1, qPrintable(QString::number(info->seconds)));
        if (!magic.isEmpty()) {
            QCOMPARE(Magic(path), magic);
        }
        if (name.endsWith(".wav")) {
            const std::optional<testing::Wave> wave = testing::ReadWave(path);
            QVERIFY(wave);
            // 2 s at 22050 Hz mono is 44100 samples, read by the project's own parser as well as
            // by libsndfile.
            QCOMPARE(wave->samples.size(), qsizetype(2 * 22050));
        }
        // The finished file is the only entry left.
        QCOMPARE(Entries(), QStringList{name});
    }

    // Nothing written still gives a valid, empty file of the format.
    void emptyRendering_data() {
        QTest::addColumn<QString>("name");
        for (const char* name : {"a.wav", "a.flac", "a.ogg", "a.opus", "a.mp3"}) {
            QTest::newRow(name) << QString(name);
        }
    }
    void emptyRendering() {
        QFETCH(QString, name);
        const QString path = dir.filePath(name);
        // The result of Create is used directly, so these rows rely on creation succeeding.
        QVERIFY(WaveFileOutput::Create(path, kSpeechFormat)->complete());
        const std::optional<SoundInfo> info = ReadInfo(path);
        QVERIFY(info);
        QVERIFY2(info->seconds < 0.1, qPrintable(QString::number(info->seconds)));
        if (name.endsWith(".wav")) {
            const std::optional<testing::Wave> wave = testing::ReadWave(path);
            // On failure the file's bytes are printed in hex to show the header that was written.
            QVERIFY2(wave, ReadAll(path).toHex(' ').constData());
            QVERIFY(wave->samples.isEmpty());
        }
    }

    // A rendering that does not end well leaves the earlier file as it was and nothing else.
    void givenUpRenderingKeepsTheOldFile_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("discarded") << "discard";
        QTest::newRow("write after a stop") << "stopped write";
        QTest::newRow("utterance ended by a stop") << "stopped end";
        QTest::newRow("cancelled through the progress") << "cancel";
        QTest::newRow("released after a stop") << "release";
    }
    void givenUpRenderingKeepsTheOldFile() {
        QFETCH(QString, how);
        const QString path = dir.filePath("old.wav");
        // Content that is not audio, so any replacement or truncation shows in the final
        // comparison.
        WriteFile(path, "earlier file");
        auto output = WaveFileOutput::Create(path, kSpeechFormat);
        QVERIFY(output);
        const std::vector<qint16> tone = Tone(1.0);
        int calls = 0; // the handler is called until the output is gone
        if (how == "cancel") {
            // Returns true, true, then false on the third call, which must make that write fail.
            output->setProgressHandler([&calls](qsizetype, qsizetype) { return ++calls < 3; });
            QVERIFY(!WriteAll(*output, tone));
            // Exactly three: the third write failed and WriteAll offered no more blocks.
            QCOMPARE(calls, 3);
        } else {
            QVERIFY(WriteAll(*output, tone));
        }
        if (how == "discard") {
            output->discard();
        } else if (how == "stopped write") {
            QVERIFY(!output->write(tone.data(), 100, kStopped));
        } else if (how == "stopped end") {
            output->end(kStopped);
        } else if (how == "release") {
            // Ended with a stop and then destroyed without complete(); destruction must not put
            // the file in place.
            output->end(kStopped);
            output.reset();
        }
        if (output) {
            // Whichever way it ended, completion now fails and writes are refused even with
            // kGoing.
            QVERIFY(!output->complete());
            QVERIFY(!output->write(tone.data(), 100, kGoing));
        }
        QCOMPARE(ReadAll(path), QByteArray("earlier file"));
        QCOMPARE(Entries(), QStringList{"old.wav"});
    }

    // The progress handler hears where the text has come to, with every write.
    void reportsProgress() {
        auto output = WaveFileOutput::Create(dir.filePath("p.wav"), kSpeechFormat);
        QList<QPair<qsizetype, qsizetype>> heard;
        output->setProgressHandler([&heard](qsizetype done, qsizetype total) {
            heard.append({done, total});
            return true;
        });
        const std::vector<qint16> tone = Tone(0.1);
        // Each reached call sets the position that the following write reports, giving one pair
        // per write in order.
        for (qsizetype done : {0, 40, 90}) {
            output->reached(done, 100);
            QVERIFY(output->write(tone.data(), qsizetype(tone.size()), kGoing));
        }
        QCOMPARE(heard, (QList<QPair<qsizetype, qsizetype>>{{0, 100}, {40, 100}, {90, 100}}));
        QVERIFY(output->complete());
    }

    // A full disk (a file size limit) fails the writes or the completion and keeps the old file.
    void fullDiskKeepsTheOldFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("room");
        QTest::newRow("wav, no room at all") << "full.wav" << 0;
        QTest::newRow("wav cut short") << "full.wav" << 16384;
        QTest::newRow("flac cut short") << "full.flac" << 16384;
        QTest::newRow("mp3 cut short") << "full.mp3" << 8192;
    }
    void fullDiskKeepsTheOldFile() {
        QFETCH(QString, name);
        QFETCH(int, room);
        const QString path = dir.filePath(name);
        WriteFile(path, "earlier file");
        {
            // The limit lasts only for this block, so the checks after it run without it.
            const testing::FileSizeLimit limit(static_cast<rlim_t>(room));
            QVERIFY(limit.isSet());
            // The warning must appear; its verb depends on whether creating, writing or completing
            // hit the limit, and it ends with the system's message for an oversized file.
            QTest::ignoreMessage(
                QtWarningMsg,
                QRegularExpression("^Cannot (create|write|complete) the wave file .*" +
                                   QRegularExpression::escape(name) + ": File too large$"));
            // Without room for the header the file cannot even be started.
            auto output = WaveFileOutput::Create(path, kSpeechFormat);
            // Room 0 refuses creation; 16384 or 8192 bytes let creation through.
            QCOMPARE(bool(output), room > 0);
            if (output) {
                // Not checked, since the limit may be hit during a write or only at completion;
                // either way complete() must fail.
                WriteAll(*output, Tone(10.0));
                QVERIFY(!output->complete());
            }
        }
        QCOMPARE(ReadAll(path), QByteArray("earlier file"));
        QCOMPARE(Entries(), QStringList{name});
    }

    void refusesWhatItCannotWrite() {
        // The parent directory does not exist.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Cannot create the wave file .*missing/a.wav: "));
        QVERIFY(!WaveFileOutput::Create(dir.filePath("missing/a.wav"), kSpeechFormat));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a 16-bit PCM format$"));
        // 8 bits per sample is refused with its own warning.
        QVERIFY(!WaveFileOutput::Create(dir.filePath("a.wav"), AudioFormat{22050, 1, 8}));
        // Neither refusal leaves a file behind.
        QVERIFY(Entries().isEmpty());
    }

    // Runs after every test and data row, since the directory is shared by the whole test object.
    void cleanup() {
        for (const QString& name : Entries()) {
            QFile::remove(dir.filePath(name));
        }
    }

private:
    QStringList Entries() const {
        // Hidden files are listed too, so a dot-named leftover would also fail the listing
        // comparisons.
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Removed with its contents when the test object is destroyed.
    QTemporaryDir dir;
};

QTEST_GUILESS_MAIN(WaveFileOutputTest)
#include "WaveFileOutputTest.moc"
