// lirvane-say as a user calls it: listing voices, speaking to the sound server, rendering into a
// wave file, and every error with its exit status and message.
#include "PulseRecorder.h"
#include "WaveReader.h"
#include "support/PrivateSoundServer.h"
#include "toolkit/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using Clock = testing::PulseRecorder::Clock;

namespace {

struct Result {
    // Stays -1 when the process timed out or did not exit normally.
    int status = -1;
    QString out;
    QString err;
};

const QString kGreeting = QStringLiteral("欢迎使用Lirvane！程序即将开始朗读");
// Twenty repeats make speech long enough for speechBreaksOff to interrupt it while it is still
// playing.
const QString kLongEnglish =
    QStringLiteral("The quick brown fox jumps over the lazy dog, again and again. ").repeated(20);

QStringList Lines(const QString& text) {
    // Dropping empty parts removes the piece after the final newline, so a one-line message
    // compares equal to a one-element list.
    return text.split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class LirvaneSayTest : public QObject {
    Q_OBJECT

private slots:
    // A QSKIP in initTestCase skips every test in the class when the binary has not been built.
    void initTestCase() {
        program = qEnvironmentVariable("LIRVANE_BINARY_DIR") + "/app/lirvane-say";
        if (!QFile::exists(program)) {
            QSKIP("lirvane-say is not built");
        }
        // The temporary directory is the working directory of every run and is removed with the
        // test object.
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
        // Both LC_ALL and LANG are set so the descriptions come out in the row's language.
        const Result result = run({"--list-voices"}, {{"LC_ALL", locale}, {"LANG", locale}});
        QCOMPARE(result.status, 0);
        const QStringList voices = result.out.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(voices.size() >= 4, qPrintable(result.out));
        // The first listed voice is the mixed Chinese one, whatever the language of the listing.
        QVERIFY(voices.first().contains(first));
        QVERIFY(voices.contains(english));
    }

    // Renders the words, or a file's text, with the chosen voice and rate.
    void render() {
        const QString fromWords = dir.filePath("words.wav");
        // The words after the options are joined into the text to speak.
        Result result = run(
            {"--voice", "English (America)", "--rate", "3", "-w", fromWords, "Hello", "there."});
        QCOMPARE(result.status, 0);
        QVERIFY2(result.err.isEmpty(), qPrintable(result.err));
        std::optional<testing::Wave> wave = testing::ReadWave(fromWords);
        QVERIFY(wave);
        // Rendering into a .wav gives 22050 Hz, mono, 16-bit samples.
        QCOMPARE(wave->format, (speech::AudioFormat{22050, 1, 16}));
        // The RMS check tells real speech from a silent or empty file.
        QVERIFY(testing::Rms(wave->samples) > 500);

        const QString gbkFile = dir.filePath("greeting.txt");
        QFile file(gbkFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The text file is written in GB18030, not UTF-8, so -f must decode it to the same words
        // as the command-line text.
        QStringEncoder gbk("GB18030");
        file.write(gbk.encode(kGreeting));
        file.close();
        const QString fromFile = dir.filePath("file.wav");
        QCOMPARE(run({"-f", gbkFile, "-w", fromFile}).status, 0);
        const QString fromText = dir.filePath("text.wav");
        QCOMPARE(run({"-w", fromText, kGreeting}).status, 0);
        const double fileSeconds = testing::ReadWave(fromFile)->seconds();
        const double textSeconds = testing::ReadWave(fromText)->seconds();
        // Both renderings must last within 5 % of each other. For example, 4.0 s from the text
        // allows 3.8 to 4.2 s from the file; a wrongly decoded file would read different sounds
        // and differ in length.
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
        // A RIFF wave file carries "WAVE" after the 4-byte "RIFF" tag and the 4-byte size.
        QTest::newRow("wav") << "a.wav" << QByteArray("WAVE") << 8;
        QTest::newRow("no extension") << "a" << QByteArray("WAVE") << 8;
        QTest::newRow("flac") << "a.flac" << QByteArray("fLaC") << 0;
        // An Ogg page header with one segment takes 28 bytes, and the Vorbis packet type byte
        // follows, putting "vorbis" at 29. The Opus head packet has no type byte, so "OpusHead"
        // starts at 28.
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
        // Only the bytes at the expected offset are compared, so the rest of the file's contents
        // do not matter.
        QCOMPARE(file.readAll().mid(at, magic.size()), magic);
    }

    // Speaks aloud and returns once the speech has been heard to its end.
    void speak() {
        // Speaking needs the test sound server, whose address the test scripts export.
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
            QSKIP("no test sound server: run under scripts/with-test-services.sh");
        }
        testing::PulseRecorder recorder;
        QString error;
        // The recorder starts before lirvane-say so the first sound is not missed.
        QVERIFY2(recorder.start(&error), qPrintable(error));
        const Clock::time_point started = Clock::now();
        const Result result = run({kGreeting});
        const Clock::time_point ended = Clock::now();
        QCOMPARE(result.status, 0);
        // Gives the recorder a moment to take in the last samples before they are searched.
        QTest::qWait(200);
        const auto first = recorder.firstSoundAfter(started);
        const auto last = recorder.lastSoundAfter(started);
        QVERIFY2(first && last, "nothing was heard");
        // The greeting must be heard for more than three seconds, so a short burst does not pass.
        QVERIFY(*last - *first > std::chrono::seconds(3));
        // The last sound came before the program ended, so lirvane-say returns only after its
        // speech has played out.
        QVERIFY(*last < ended);
    }

    void errors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown voice")
            << QStringList{"--voice", "Klingon", "hi"} << "" << 2 << "no voice \"Klingon\"";
        // Voice descriptions are matched with exact case.
        QTest::newRow("description differs in case")
            << QStringList{"--voice", "english (america)", "hi"} << "" << 2 << "no voice";
        // Bad usage, such as a rate outside -10 to 10 or a word in place of a number, gives status
        // 1.
        QTest::newRow("rate too high")
            << QStringList{"--rate", "11", "hi"} << "" << 1 << "rate must be";
        QTest::newRow("rate not a number")
            << QStringList{"--rate", "fast", "hi"} << "" << 1 << "rate must be";
        QTest::newRow("unreadable file")
            << QStringList{"-f", "missing.txt"} << "" << 3 << "cannot read the text file";
        // A socket path that does not exist means no server is reachable, which gives status 4.
        QTest::newRow("no sound server") << QStringList{"hi"} << "unix:/nonexistent/socket" << 4
                                         << "cannot speak aloud: no sound server is running";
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
        // English messages are forced so the expected phrases match.
        QList<std::pair<QString, QString>> environment{{"LC_ALL", "en_US.UTF-8"}};
        if (!server.isEmpty()) {
            environment.append({"PULSE_SERVER", server});
        }
        const Result result = run(arguments, environment);
        QCOMPARE(result.status, status);
        // Every error message starts with the program name and a colon.
        QVERIFY2(result.err.startsWith("lirvane-say: ") && result.err.contains(message),
                 qPrintable(result.err));
        QVERIFY(result.out.isEmpty());
    }

    // A frozen sound server (a socket that takes the connection and never answers, or a stopped
    // PulseAudio): speaking fails with status 4 and one line saying that the server does not
    // answer, in much less time than the same words take to be heard; listing voices and rendering
    // into a file do not need the server and keep working.
    void frozenServer_data() {
        QTest::addColumn<bool>("stoppedPulseAudio"); // false: a socket that never answers
        QTest::newRow("socket that never answers") << false;
        QTest::newRow("stopped PulseAudio") << true;
    }
    void frozenServer() {
        QFETCH(bool, stoppedPulseAudio);
        if (QStandardPaths::findExecutable("pulseaudio").isEmpty()) {
            QSKIP("pulseaudio is not installed");
        }
        // The reference: the same words heard on a working server of the test's own.
        qint64 heard = 0;
        {
            testing::PrivateSoundServer working(dir.path());
            QVERIFY(working.start("working"));
            QElapsedTimer timer;
            timer.start();
            QCOMPARE(run({kGreeting}, {{"PULSE_SERVER", working.address()}}).status, 0);
            heard = timer.elapsed();
        }

        std::optional<testing::SilentSocket> socket;
        std::optional<testing::PrivateSoundServer> server;
        QString address;
        if (stoppedPulseAudio) {
            server.emplace(dir.path());
            QVERIFY(server->start("stopped"));
            // The server starts normally and is then frozen, so it takes the connection but
            // answers nothing.
            server->freeze(true);
            address = server->address();
        } else {
            socket.emplace(dir.filePath("silent"));
            address = socket->address();
            QVERIFY(!address.isEmpty());
        }
        const QList<std::pair<QString, QString>> frozen{{"PULSE_SERVER", address},
                                                        {"LC_ALL", "en_US.UTF-8"}};

        QElapsedTimer timer;
        timer.start();
        const Result spoken = run({kGreeting}, frozen);
        const qint64 failed = timer.elapsed();
        QCOMPARE(spoken.status, 4);
        QCOMPARE(Lines(spoken.err),
                 QStringList{"lirvane-say: cannot speak aloud: the sound server does not answer"});
        // Failing must take less than half the time the words take to be heard. If they were heard
        // in 6000 ms, the failure must come in under 3000 ms.
        QVERIFY2(failed * 2 < heard,
                 qPrintable(QString("failed after %1 ms, heard in %2 ms").arg(failed).arg(heard)));

        // Listing and rendering run with the same frozen PULSE_SERVER and must not touch it.
        const Result listed = run({"--list-voices"}, frozen);
        QCOMPARE(listed.status, 0);
        QVERIFY(listed.out.contains("English (America)"));
        const QString path = dir.filePath("frozen.wav");
        QCOMPARE(run({"-w", path, kGreeting}, frozen).status, 0);
        const std::optional<testing::Wave> wave = testing::ReadWave(path);
        QVERIFY(wave);
        QVERIFY(testing::Rms(wave->samples) > 500);
    }

    // Under a small file-size limit (and its signal left as it is) the sound server's large shared
    // memory is not made unless speech is played, and then without ending the program: listing
    // voices, rendering a short text and speaking it work.
    void smallFileSizeLimit() {
        if (QStandardPaths::findExecutable("bash").isEmpty()) {
            QSKIP("bash is not installed");
        }
        // bash counts ulimit -f in 1 KiB blocks, so files may grow to 256 KiB. SIGXFSZ keeps its
        // default action, which ends the process if a write goes past the limit.
        const QString limit = QStringLiteral("ulimit -f 256");
        const Result listed = run({"--list-voices"}, {}, limit);
        QCOMPARE(listed.status, 0);
        QVERIFY(listed.out.contains("English (America)"));
        const QString path = dir.filePath("limited.wav");
        QCOMPARE(run({"-w", path, "Hello."}, {}, limit).status, 0);
        QVERIFY(testing::ReadWave(path));
        if (QStandardPaths::findExecutable("pulseaudio").isEmpty()) {
            QSKIP("pulseaudio is not installed");
        }
        testing::PrivateSoundServer server(dir.path());
        QVERIFY(server.start("limited"));
        // Speaking under the limit must still exit with 0 rather than be ended by the signal.
        QCOMPARE(run({"Hello."}, {{"PULSE_SERVER", server.address()}}, limit).status, 0);
    }

    // Speech that breaks off because the server goes away or stops answering ends lirvane-say with
    // status 7 and one line naming the reason.
    void speechBreaksOff_data() {
        QTest::addColumn<bool>("killed"); // false: stopped
        QTest::addColumn<QString>("message");
        QTest::newRow("server killed")
            << true << "lirvane-say: the speech broke off: the sound server went away";
        QTest::newRow("server stopped")
            << false << "lirvane-say: the speech broke off: the sound server does not answer";
    }
    void speechBreaksOff() {
        QFETCH(bool, killed);
        QFETCH(QString, message);
        if (QStandardPaths::findExecutable("pulseaudio").isEmpty()) {
            QSKIP("pulseaudio is not installed");
        }
        testing::PrivateSoundServer server(dir.path());
        QVERIFY(server.start("breaking"));
        // QProcess is driven directly rather than through run, because the server must be killed
        // or frozen while lirvane-say is still playing.
        QProcess say;
        QProcessEnvironment variables = server.clientEnvironment();
        variables.insert("LC_ALL", "en_US.UTF-8");
        say.setProcessEnvironment(variables);
        say.start(program, {kLongEnglish});
        // Waits up to 20 s until the server reports a playback stream, so the break happens
        // mid-speech.
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPlayback(), 20000);
        if (killed) {
            server.kill();
        } else {
            server.freeze(true);
        }
        QVERIFY(say.waitForFinished(60000));
        // A normal exit means lirvane-say noticed the break itself rather than being ended by a
        // signal.
        QCOMPARE(say.exitStatus(), QProcess::NormalExit);
        QCOMPARE(say.exitCode(), 7);
        QCOMPARE(Lines(QString::fromUtf8(say.readAllStandardError())), QStringList{message});
    }

    // Input that cannot be read, output that cannot be written and input that is the output are
    // refused before anything is rendered: one line naming the file and the reason, and the text
    // file is left as it was.
    void refusals_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("shellSetup");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // An endless device is refused for not being a regular file instead of being read forever.
        QTest::newRow("endless device")
            << QStringList{"-f", "/dev/zero", "-w", "out.wav"} << "" << 3
            << "cannot read the text file \"/dev/zero\": not a regular file";
        QTest::newRow("file over the size limit")
            << QStringList{"-f", "huge.txt", "-w", "out.wav"} << "" << 3
            << "cannot read the text file \"huge.txt\": too large";
        // "exec </dev/zero" in the shell makes lirvane-say's standard input endless, which must
        // hit the size limit.
        QTest::newRow("endless standard input")
            << QStringList{"-f", "-", "-w", "out.wav"} << "exec </dev/zero" << 3
            << "cannot read standard input: too large";
        QTest::newRow("folder as text file") << QStringList{"-f", ".", "-w", "out.wav"} << "" << 3
                                             << "cannot read the text file \".\": not a regular";
        QTest::newRow("missing text file")
            << QStringList{"-f", "missing.txt", "-w", "out.wav"} << "" << 3
            << "cannot read the text file \"missing.txt\": no such file";
        QTest::newRow("same file") << QStringList{"-f", "note.txt", "-w", "note.txt"} << "" << 1
                                   << "the text file \"note.txt\" is the wave file \"note.txt\"";
        // The wave path climbs out of the temporary directory and back in, so only the file's
        // identity, not its spelling, shows it is the same file.
        QTest::newRow("same file by another path")
            << QStringList{"-f", "./note.txt", "-w",
                           "../" + QFileInfo(dir.path()).fileName() + "/note.txt"}
            << "" << 1 << "the text file \"./note.txt\" is the wave file";
        QTest::newRow("text file is a link to the wave file")
            << QStringList{"-f", "note-link.txt", "-w", "note.txt"} << "" << 1
            << "the text file \"note-link.txt\" is the wave file \"note.txt\"";
        QTest::newRow("wave file is a link to the text file")
            << QStringList{"-f", "note.txt", "-w", "note-link.txt"} << "" << 1
            << "the text file \"note.txt\" is the wave file \"note-link.txt\"";
        // A hard link has its own name but the same file underneath, which must also be
        // recognised.
        QTest::newRow("wave file is a hard link of the text file")
            << QStringList{"-f", "note.txt", "-w", "note-hard.txt"} << "" << 1
            << "the text file \"note.txt\" is the wave file \"note-hard.txt\"";
        QTest::newRow("standard input is the wave file")
            << QStringList{"-f", "-", "-w", "note.txt"} << "exec <note.txt" << 1
            << "standard input is the wave file \"note.txt\"";
        // /dev/full exists but is refused before writing because it is not a regular file.
        QTest::newRow("device as wave file")
            << QStringList{"-w", "/dev/full", "hi"} << "" << 5
            << "cannot write the wave file \"/dev/full\": not a regular file";
        QTest::newRow("empty wave file name")
            << QStringList{"-w", "", "hi"} << "" << 5
            << "cannot write the wave file \"\": no file name given";
        QTest::newRow("wave file in a missing folder")
            << QStringList{"-w", "missing/x.wav", "hi"} << "" << 5
            << "cannot write the wave file \"missing/x.wav\": the folder " + dir.path() +
                   "/missing does not exist";
        QTest::newRow("wave file is a folder")
            << QStringList{"-w", ".", "hi"} << "" << 5
            << "cannot write the wave file \".\": it is a folder";
        // The reason comes from the system, here the C locale's text for a path through a regular
        // file.
        QTest::newRow("wave file below a file")
            << QStringList{"-w", "note.txt/x.wav", "hi"} << "" << 5
            << "cannot write the wave file \"note.txt/x.wav\": Not a directory";
    }
    void refusals() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, shellSetup);
        QFETCH(int, status);
        QFETCH(QString, message);
        // Only rows that need shell setup depend on bash.
        if (!shellSetup.isEmpty() && QStandardPaths::findExecutable("bash").isEmpty()) {
            QSKIP("bash is not installed");
        }
        const QByteArray note = QStringLiteral("朗读这段文字。\n").toUtf8();
        const QString notePath = dir.filePath("note.txt");
        {
            // The note is recreated for every row so that the final comparison checks this run
            // only.
            QFile::remove(notePath);
            QFile file(notePath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(note);
        }
        QFile::remove(dir.filePath("note-link.txt"));
        // The symbolic link's target is relative, so it resolves inside the temporary directory.
        QVERIFY(QFile::link("note.txt", dir.filePath("note-link.txt")));
        QFile::remove(dir.filePath("note-hard.txt"));
        // The hard link is made with POSIX link(); 0 means it succeeded.
        QCOMPARE(::link(QFile::encodeName(notePath).constData(),
                        QFile::encodeName(dir.filePath("note-hard.txt")).constData()),
                 0);
        {
            QFile huge(dir.filePath("huge.txt")); // sparse: costs no disk space
            QVERIFY(huge.open(QIODevice::WriteOnly));
            // Resizing leaves a hole, so the file is one byte over kMaxTextFileBytes without using
            // that much disk.
            QVERIFY(huge.resize(toolkit::kMaxTextFileBytes + 1));
        }
        // Any earlier out.wav is removed so the check below can prove this run wrote none.
        QFile::remove(dir.filePath("out.wav"));

        // The C locale makes system reasons such as "Not a directory" come out in English.
        const Result result = run(arguments, {{"LC_ALL", "C"}}, shellSetup);
        QCOMPARE(result.status, status);
        QVERIFY2(result.err.startsWith("lirvane-say: " + message), qPrintable(result.err));
        // Exactly one line, ending in a newline.
        QVERIFY2(result.err.count(u'\n') == 1 && result.err.endsWith(u'\n'),
                 qPrintable(result.err));
        QVERIFY(result.out.isEmpty());
        QFile file(notePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), note);
        QVERIFY(!QFile::exists(dir.filePath("out.wav")));
        // No missing folder may have been created while trying to write into it.
        QVERIFY(!QFile::exists(dir.filePath("missing")));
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
        // The trap ignores SIGXFSZ, so a write past the limit fails with EFBIG instead of ending
        // the process. 0 blocks leaves no room even for the header; 8 KiB lets the header through
        // and cuts the speech short.
        const QString limit = QString("trap '' XFSZ; ulimit -f %1").arg(blocks);
        const Result result = run({"-w", path, kGreeting}, {{"LC_ALL", "C"}}, limit);
        QCOMPARE(result.status, 5); // -1 if the signal had ended the process
        QVERIFY2(result.err.contains("lirvane-say: cannot write the wave file") &&
                     result.err.contains(path + ": File too large"),
                 qPrintable(result.err));
        // No file starting with "full", whole or partial, may remain after the failure.
        QCOMPARE(QDir(dir.path()).entryList({"full*"}, QDir::Files | QDir::Hidden), QStringList{});
    }

private:
    // `shellSetup`: shell commands that prepare the process (limits, signals) before lirvane-say
    // replaces the shell.
    Result run(const QStringList& arguments,
               const QList<std::pair<QString, QString>>& environment = {},
               const QString& shellSetup = {}) {
        QProcess process;
        // Starts from the test's own environment, so a PULSE_SERVER set by the test scripts passes
        // through unless a row overrides it.
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : environment) {
            variables.insert(name, value);
            // Another server has none of the test server's sinks: there sound goes to its default.
            if (name == "PULSE_SERVER") {
                variables.remove("PULSE_SINK");
            }
        }
        process.setProcessEnvironment(variables);
        process.setWorkingDirectory(dir.path());
        // Without setup, lirvane-say is started directly.
        if (shellSetup.isEmpty()) {
            process.start(program, arguments);
        } else {
            // bash takes the program as "$0" and the arguments as "$@". exec then replaces the
            // shell with lirvane-say, so the limits and signal settings apply to it and its exit
            // status is returned unchanged.
            process.start("bash", QStringList{"-c", shellSetup + "; exec \"$0\" \"$@\"", program} +
                                      arguments);
        }
        Result result;
        // A run that takes over 60 s or ends by a signal is killed and returns a status of -1 and
        // empty output, which fails any status check.
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
            process.kill();
            return result;
        }
        result.status = process.exitCode();
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    // Set by initTestCase from LIRVANE_BINARY_DIR.
    QString program;
    QTemporaryDir dir;
};

// The .moc include below is needed because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(LirvaneSayTest)
#include "LirvaneSayTest.moc"
