// The wave file writer: the RIFF header of what reached the disk, and the conversion to RF64 when
// the data outgrows the RIFF size limit (a small limit stands in for 4 GiB).
#include "speech/audio/WaveFileWriter.h"
#include "FileSizeLimit.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cerrno>
#include <cstring>

using speech::AudioFormat;

Q_DECLARE_METATYPE(speech::AudioFormat)
using speech::WaveFileWriter;

namespace {

const AudioFormat kSpeechFormat{22050, 1, 16};

// The system's reason for a write beyond the file size limit, in the test's language.
QString FileTooLarge() {
    return QString::fromLocal8Bit(std::strerror(EFBIG));
}

quint16 U16(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}
quint32 U32(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}
quint64 U64(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint64>(bytes.constData() + at);
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The chunk ids of a wave file in order, with each chunk's declared size; a file that declares
// more than it holds is reported as such.
QStringList Chunks(const QByteArray& bytes) {
    QStringList chunks{QString::fromLatin1(bytes.left(4)) + "/" + bytes.mid(8, 4)};
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const quint32 size = U32(bytes, at + 4);
        chunks.append(QString::fromLatin1(bytes.mid(at, 4)) + ":" + QString::number(size));
        if (size == 0xFFFFFFFFu) {
            break; // RF64 data chunk: its size is in ds64
        }
        at += 8 + size + size % 2;
        if (at > bytes.size()) {
            chunks.append("overrun");
        }
    }
    return chunks;
}

QByteArray Samples(int count) {
    QByteArray data;
    for (int i = 0; i < count; ++i) {
        const qint16 sample = qToLittleEndian<qint16>(static_cast<qint16>(i * 37));
        data.append(reinterpret_cast<const char*>(&sample), 2);
    }
    return data;
}

} // namespace

class WaveFileWriterTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(dir.isValid()); }

    void plainRiff() {
        const QString path = dir.filePath("speech.wav");
        WaveFileWriter writer;
        QVERIFY(writer.open(path, kSpeechFormat));
        const QByteArray data = Samples(1000);
        QVERIFY(writer.write(data.constData(), 600));
        QVERIFY(writer.write(data.constData() + 600, data.size() - 600));
        QVERIFY(writer.close());

        const QByteArray bytes = ReadAll(path);
        QCOMPARE(bytes.size(), WaveFileWriter::kHeaderSize + 2000);
        QCOMPARE(Chunks(bytes), (QStringList{"RIFF/WAVE", "JUNK:28", "fmt :16", "data:2000"}));
        QCOMPARE(U32(bytes, 4), quint32(bytes.size() - 8));
        QCOMPARE(U16(bytes, 56), quint16(1));     // PCM
        QCOMPARE(U16(bytes, 58), quint16(1));     // channels
        QCOMPARE(U32(bytes, 60), quint32(22050)); // sample rate
        QCOMPARE(U32(bytes, 64), quint32(44100)); // bytes per second
        QCOMPARE(U16(bytes, 68), quint16(2));     // block align
        QCOMPARE(U16(bytes, 70), quint16(16));    // bits per sample
        QCOMPARE(bytes.mid(WaveFileWriter::kHeaderSize), data);
    }

    // Data beyond the limit turns the reserved JUNK chunk into ds64 with the real sizes.
    void rf64BeyondTheLimit_data() {
        QTest::addColumn<int>("samples");
        QTest::addColumn<bool>("rf64");
        QTest::newRow("just fits") << 50 << false; // RIFF size 72 + 100 = 172
        QTest::newRow("one sample more") << 51 << true;
        QTest::newRow("far beyond") << 5000 << true;
    }
    void rf64BeyondTheLimit() {
        QFETCH(int, samples);
        QFETCH(bool, rf64);
        const QString path = dir.filePath("long.wav");
        WaveFileWriter writer(172);
        QVERIFY(writer.open(path, kSpeechFormat));
        const QByteArray data = Samples(samples);
        QVERIFY(writer.write(data.constData(), data.size()));
        QVERIFY(writer.close());

        const QByteArray bytes = ReadAll(path);
        const quint64 dataSize = quint64(data.size());
        QCOMPARE(bytes.mid(WaveFileWriter::kHeaderSize), data);
        if (!rf64) {
            QCOMPARE(Chunks(bytes), (QStringList{"RIFF/WAVE", "JUNK:28", "fmt :16",
                                                 "data:" + QString::number(dataSize)}));
            return;
        }
        QCOMPARE(Chunks(bytes),
                 (QStringList{"RF64/WAVE", "ds64:28", "fmt :16", "data:4294967295"}));
        QCOMPARE(U32(bytes, 4), 0xFFFFFFFFu);
        QCOMPARE(U64(bytes, 20), quint64(bytes.size() - 8)); // RIFF size
        QCOMPARE(U64(bytes, 28), dataSize);                  // data size
        QCOMPARE(U64(bytes, 36), dataSize / 2);              // sample frames
        QCOMPARE(U32(bytes, 44), 0u);                        // no size table
    }

    // A file with no data at all (nothing spoken) is still a valid, empty wave file.
    void emptyFile() {
        const QString path = dir.filePath("empty.wav");
        WaveFileWriter writer;
        QVERIFY(writer.open(path, kSpeechFormat));
        QVERIFY(writer.close());
        const QByteArray bytes = ReadAll(path);
        QCOMPARE(Chunks(bytes), (QStringList{"RIFF/WAVE", "JUNK:28", "fmt :16", "data:0"}));
        QCOMPARE(bytes.size(), WaveFileWriter::kHeaderSize);
    }

    // The writer's destructor completes the file as close() would.
    void destructorCompletesTheFile() {
        const QString path = dir.filePath("dropped.wav");
        {
            WaveFileWriter writer;
            QVERIFY(writer.open(path, kSpeechFormat));
            const QByteArray data = Samples(10);
            QVERIFY(writer.write(data.constData(), data.size()));
        }
        QCOMPARE(Chunks(ReadAll(path)),
                 (QStringList{"RIFF/WAVE", "JUNK:28", "fmt :16", "data:20"}));
    }

    // A half sample at the end (a write cut short) is left out of the sizes and the file.
    void partialFrameIsDropped() {
        const QString path = dir.filePath("partial.wav");
        WaveFileWriter writer;
        QVERIFY(writer.open(path, kSpeechFormat));
        const QByteArray data = Samples(10);
        QVERIFY(writer.write(data.constData(), 19));
        QVERIFY(writer.close());
        const QByteArray bytes = ReadAll(path);
        QCOMPARE(Chunks(bytes), (QStringList{"RIFF/WAVE", "JUNK:28", "fmt :16", "data:18"}));
        QCOMPARE(bytes.size(), WaveFileWriter::kHeaderSize + 18);
    }

    // 8-bit data of odd length gets the pad byte that RIFF chunks need.
    void oddDataIsPadded() {
        const QString path = dir.filePath("odd.wav");
        WaveFileWriter writer;
        QVERIFY(writer.open(path, {8000, 1, 8}));
        QVERIFY(writer.write("abc", 3));
        QVERIFY(writer.close());
        const QByteArray bytes = ReadAll(path);
        QCOMPARE(bytes.size(), WaveFileWriter::kHeaderSize + 4);
        QCOMPARE(U32(bytes, 4), quint32(72 + 4));
        QCOMPARE(Chunks(bytes), (QStringList{"RIFF/WAVE", "JUNK:28", "fmt :16", "data:3"}));
    }

    void existingFileIsEmptied() {
        const QString path = dir.filePath("old.wav");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(10000, 'x'));
        old.close();
        WaveFileWriter writer;
        QVERIFY(writer.open(path, kSpeechFormat));
        QVERIFY(writer.close());
        QCOMPARE(ReadAll(path).size(), WaveFileWriter::kHeaderSize);
    }

    // On a full disk (here: a file size limit) a write fails with the system's reason, and the
    // file keeps the whole samples that reached the disk under a header that says so. Without
    // room for the header the file cannot be created.
    void fullDisk_data() {
        QTest::addColumn<int>("room");      // bytes the file may take
        QTest::addColumn<int>("dataBytes"); // then in the file, 0 without a header
        QTest::newRow("room for some samples") << 4097 << 4016;
        QTest::newRow("no room for the header") << 40 << 0;
    }
    void fullDisk() {
        QFETCH(int, room);
        QFETCH(int, dataBytes);
        const QString path = dir.filePath("full.wav");
        const QByteArray data = Samples(5000);
        WaveFileWriter writer;
        {
            const testing::FileSizeLimit limit(static_cast<rlim_t>(room));
            QVERIFY(limit.isSet());
            if (dataBytes == 0) {
                QVERIFY(!writer.open(path, kSpeechFormat));
                QCOMPARE(writer.errorString(), FileTooLarge());
                return;
            }
            QVERIFY(writer.open(path, kSpeechFormat));
            QVERIFY(writer.write(data.constData(), 1000));
            QVERIFY(!writer.write(data.constData() + 1000, data.size() - 1000));
            QCOMPARE(writer.errorString(), FileTooLarge());
            QVERIFY(!writer.write(data.constData(), 2));
            QVERIFY(writer.close());
        }
        QCOMPARE(writer.errorString(), FileTooLarge());
        const QByteArray bytes = ReadAll(path);
        QCOMPARE(Chunks(bytes), (QStringList{"RIFF/WAVE", "JUNK:28", "fmt :16",
                                             "data:" + QString::number(dataBytes)}));
        QCOMPARE(U32(bytes, 4), quint32(bytes.size() - 8));
        QCOMPARE(bytes.mid(WaveFileWriter::kHeaderSize), data.left(dataBytes));
    }

    void cannotCreate_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<AudioFormat>("format");
        QTest::newRow("missing folder") << "missing/speech.wav" << kSpeechFormat;
        QTest::newRow("a folder") << "." << kSpeechFormat;
        QTest::newRow("no format") << "speech.wav" << AudioFormat{};
    }
    void cannotCreate() {
        QFETCH(QString, path);
        QFETCH(AudioFormat, format);
        WaveFileWriter writer;
        QVERIFY(!writer.open(dir.filePath(path), format));
        QVERIFY(!writer.write("ab", 2));
    }

private:
    QTemporaryDir dir;
};

QTEST_GUILESS_MAIN(WaveFileWriterTest)
#include "WaveFileWriterTest.moc"
