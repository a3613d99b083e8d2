// lirvane-say as a user calls it: listing voices, speaking to the sound server, rendering into a
// wave file, and every error with its exit status and message.
#include "PulseRecorder.h"
#include "WaveReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using Clock = testing::PulseRecorder::Clock;

namespace {

struct Result {
    int status = -1;
    QString out;
    QString err;
};

const QString kGreeting = QStringLiteral("欢迎使用Lirvane！程序即将开始朗读");

} // namespace

class LirvaneSayTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        program = qEnvironmentVariable("LIRVANE_BINARY_DIR") + "/app/lirvane-say";
        if (!QFile::exists(program)) {
            QSKIP("lirvane-say is not built");
        }
        QVERIFY(dir.isValid());
    }

    void listVoices_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("english");
        QTest::newRow("english") << "en_US.UTF-8"
                                 << "Chinese"
                                 << "English (America)";
        QTest::newRow("chinese") << "zh_CN.UTF-8"
                                 << "中文"
                                 << "英语（美国）";
    }
    void listVoices() {
        QFETCH(QString, locale);
        QFETCH(QString, first);
        QFETCH(QString, english);
        const Result result = run({"--list-voices"}, {{"LC_ALL", locale}, {"LANG", locale}});
        QCOMPARE(result.status, 0);
        const QStringList voices = result.out.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(voices.size() >= 4, qPrintable(result.out));
        QVERIFY(voices.first().contains(first));
        QVERIFY(voices.contains(english));
    }

    // Renders the words, or a file's text, with the chosen voice and rate.
    void render() {
        const QString fromWords = dir.filePath("words.wav");
        Result result = run(
            {"--voice", "English (America)", "--rate", "3", "-w", fromWords, "Hello", "there."});
        QCOMPARE(result.status, 0);
        QVERIFY2(result.err.isEmpty(), qPrintable(result.err));
        std::optional<testing::Wave> wave = testing::ReadWave(fromWords);
        QVERIFY(wave);
        QCOMPARE(wave->format, (speech::AudioFormat{22050, 1, 16}));
        QVERIFY(testing::Rms(wave->samples) > 500);

        const QString gbkFile = dir.filePath("greeting.txt");
        QFile file(gbkFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QStringEncoder gbk("GB18030");
        file.write(gbk.encode(kGreeting));
        file.close();
        const QString fromFile = dir.filePath("file.wav");
        QCOMPARE(run({"-f", gbkFile, "-w", fromFile}).status, 0);
        const QString fromText = dir.filePath("text.wav");
        QCOMPARE(run({"-w", fromText, kGreeting}).status, 0);
        const double fileSeconds = testing::ReadWave(fromFile)->seconds();
        const double textSeconds = testing::ReadWave(fromText)->seconds();
        QVERIFY2(std::abs(fileSeconds - textSeconds) < 0.05 * textSeconds,
                 qPrintable(QString("%1 s from the file, %2 s from the text")
                                .arg(fileSeconds)
                                .arg(textSeconds)));
    }

    // The extension of -w picks the format; other names get a wave file.
    void renderFormats_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("magic");
        QTest::addColumn<int>("at");
        QTest::newRow("wav") << "a.wav" << QByteArray("WAVE") << 8;
        QTest::newRow("no extension") << "a" << QByteArray("WAVE") << 8;
        QTest::newRow("flac") << "a.flac" << QByteArray("fLaC") << 0;
        QTest::newRow("ogg") << "a.ogg" << QByteArray("vorbis") << 29;
        QTest::newRow("opus") << "a.opus" << QByteArray("OpusHead") << 28;
        QTest::newRow("mp3, MPEG-2 layer III frame") << "a.mp3" << QByteArray("\xFF\xF3") << 0;
    }
    void renderFormats() {
        QFETCH(QString, name);
        QFETCH(QByteArray, magic);
        QFETCH(int, at);
        const QString path = dir.filePath(name);
        const Result result = run({"-w", path, "Hello there."});
        QCOMPARE(result.status, 0);
        QVERIFY2(result.err.isEmpty(), qPrintable(result.err));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().mid(at, magic.size()), magic);
    }

    // Speaks aloud and returns once the speech has been heard to its end.
    void speak() {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
            QSKIP("no test sound server: run under scripts/with-test-services.sh");
        }
        testing::PulseRecorder recorder;
        QString error;
        QVERIFY2(recorder.start(&error), qPrintable(error));
        const Clock::time_point started = Clock::now();
        const Result result = run({kGreeting});
        const Clock::time_point ended = Clock::now();
        QCOMPARE(result.status, 0);
        QTest::qWait(200);
        const auto first = recorder.firstSoundAfter(started);
        const auto last = recorder.lastSoundAfter(started);
        QVERIFY2(first && last, "nothing was heard");
        QVERIFY(*last - *first > std::chrono::seconds(3));
        QVERIFY(*last < ended);
    }

    void errors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown voice")
            << QStringList{"--voice", "Klingon", "hi"} << "" << 2 << "no voice \"Klingon\"";
        QTest::newRow("description differs in case")
            << QStringList{"--voice", "english (america)", "hi"} << "" << 2 << "no voice";
        QTest::newRow("rate too high")
            << QStringList{"--rate", "11", "hi"} << "" << 1 << "rate must be";
        QTest::newRow("rate not a number")
            << QStringList{"--rate", "fast", "hi"} << "" << 1 << "rate must be";
        QTest::newRow("unreadable file")
            << QStringList{"-f", "missing.txt"} << "" << 3 << "cannot read the text file";
        QTest::newRow("no sound server")
            << QStringList{"hi"} << "unix:/nonexistent/socket" << 4 << "sound server";
        QTest::newRow("wave file in a missing folder")
            << QStringList{"-w", "missing/x.wav", "hi"} << "" << 5 << "cannot write the wave file";
        QTest::newRow("nothing to speak") << QStringList{} << "" << 1 << "nothing to speak";
        QTest::newRow("text and file") << QStringList{"-f", "a.txt", "hi"} << "" << 1 << "not both";
        QTest::newRow("unknown option") << QStringList{"--loud", "hi"} << "" << 1 << "loud";
    }
    void errors() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, server);
        QFETCH(int, status);
        QFETCH(QString, message);
        QList<std::pair<QString, QString>> environment{{"LC_ALL", "en_US.UTF-8"}};
        if (!server.isEmpty()) {
            environment.append({"PULSE_SERVER", server});
        }
        QElapsedTimer timer;
        timer.start();
        const Result result = run(arguments, environment);
        QCOMPARE(result.status, status);
        QVERIFY2(result.err.startsWith("lirvane-say: ") && result.err.contains(message),
                 qPrintable(result.err));
        QVERIFY(result.out.isEmpty());
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    }

    // On a full disk (here: a file size limit, with the signal for it ignored, as a full disk
    // sends none) the rendering fails with the system's reason and status 5, and leaves no file.
    void fullDisk_data() {
        QTest::addColumn<int>("blocks"); // of 1 KiB that a file may take
        QTest::newRow("no room for the header") << 0;
        QTest::newRow("speech cut short") << 8;
    }
    void fullDisk() {
        QFETCH(int, blocks);
        if (QStandardPaths::findExecutable("bash").isEmpty()) {
            QSKIP("bash is not installed");
        }
        const QString path = dir.filePath("full.wav");
        const QString limit = QString("trap '' XFSZ; ulimit -f %1").arg(blocks);
        const Result result = run({"-w", path, kGreeting}, {{"LC_ALL", "C"}}, limit);
        QCOMPARE(result.status, 5); // -1 if the signal had ended the process
        QVERIFY2(result.err.contains("lirvane-say: cannot write the wave file") &&
                     result.err.contains(path + ": File too large"),
                 qPrintable(result.err));
        QCOMPARE(QDir(dir.path()).entryList({"full*"}, QDir::Files | QDir::Hidden), QStringList{});
    }

private:
    // `shellSetup`: shell commands that prepare the process (limits, signals) before lirvane-say
    // replaces the shell.
    Result run(const QStringList& arguments,
               const QList<std::pair<QString, QString>>& environment = {},
               const QString& shellSetup = {}) {
        QProcess process;
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : environment) {
            variables.insert(name, value);
        }
        process.setProcessEnvironment(variables);
        process.setWorkingDirectory(dir.path());
        if (shellSetup.isEmpty()) {
            process.start(program, arguments);
        } else {
            process.start("bash", QStringList{"-c", shellSetup + "; exec \"$0\" \"$@\"", program} +
                                      arguments);
        }
        Result result;
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
            process.kill();
            return result;
        }
        result.status = process.exitCode();
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    QString program;
    QTemporaryDir dir;
};

QTEST_GUILESS_MAIN(LirvaneSayTest)
#include "LirvaneSayTest.moc"
