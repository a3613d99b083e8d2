// Sound export on the real engine: the files it writes in every offered format, as soxi reads
// them, and the progress window of a long rendering with its Cancel.
#include "fakes/ScriptedDialogs.h"
#include "files/SoundExport.h"
#include "speech/TextToSpeech.h"
#include "speech/WaveReader.h"
#include "speech/espeak/EspeakService.h"
#include "toolkit/CommonDlg.h"
#include "toolkit/Components.h"
#include "toolkit/TextCodec.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const QString kText = QStringLiteral("欢迎使用Lirvane！Hello, this is a short test of the export.");
// Long enough that its rendering takes a while on any machine.
const QString kLongText =
    QStringLiteral("The quick brown fox jumps over the lazy dog, again and again. 浮云终日行，"
                   "游子久不至。")
        .repeated(400);

// soxi's duration of a file in seconds; nullopt when soxi cannot read it.
std::optional<double> SoxiSeconds(const QString& path) {
    QProcess soxi;
    soxi.start("soxi", {"-D", path});
    if (!soxi.waitForFinished(30000) || soxi.exitCode() != 0) {
        return std::nullopt;
    }
    bool ok = false;
    const double seconds = soxi.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? std::optional<double>(seconds) : std::nullopt;
}

// opusinfo's playback length of an Ogg Opus file (SoX reads no Opus); nullopt when it cannot.
std::optional<double> OpusinfoSeconds(const QString& path) {
    QProcess opusinfo;
    opusinfo.start("opusinfo", {path});
    if (!opusinfo.waitForFinished(30000) || opusinfo.exitCode() != 0) {
        return std::nullopt;
    }
    static const QRegularExpression kLength("Playback length: (\\d+)m:([0-9.]+)s");
    const QRegularExpressionMatch match =
        kLength.match(QString::fromUtf8(opusinfo.readAllStandardOutput()));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1).toDouble() * 60 + match.captured(2).toDouble();
}

} // namespace

class SoundExportEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable("soxi").isEmpty()) {
            QSKIP("soxi (package sox) is not installed");
        }
        tts.Create();
        if (!tts.IsCreated()) {
            QSKIP("the speech engine espeak-ng cannot start");
        }
        files::FormSoundDialog(声音);
    }

    void init() {
        dialogs = fakes::ScriptedDialogs();
        QVERIFY(QDir(dir.path()).removeRecursively() && QDir().mkpath(dir.path()));
        文本.setContent(kText);
    }

    // Each offered format holds the whole rendering: soxi (opusinfo for Opus) reads the duration
    // of the WAV rendering.
    void eachFormat_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("soxiType");
        QTest::newRow("wav") << "speech.wav"
                             << "";
        QTest::newRow("rf64") << "speech.rf64"
                              << "sndfile";
        QTest::newRow("flac") << "speech.flac"
                              << "";
        QTest::newRow("mp3") << "speech.mp3"
                             << "";
        QTest::newRow("ogg") << "speech.ogg"
                             << "";
        QTest::newRow("opus") << "speech.opus"
                              << "sndfile";
    }
    void eachFormat() {
        QFETCH(QString, name);
        const QString reference = dir.filePath("reference.wav");
        QVERIFY(tts.SpeakToWaveFile(0, kText, reference));
        const std::optional<double> expected = SoxiSeconds(reference);
        QVERIFY(expected && *expected > 2);

        const QString path = dir.filePath(name);
        dialogs.fileAnswers = {path};
        files::ExportSound(文本, 声音, dialogs, tts, &window);
        QVERIFY(dialogs.messages.isEmpty());
        const bool opus = name.endsWith(".opus");
        if (opus && QStandardPaths::findExecutable("opusinfo").isEmpty()) {
            QSKIP("opusinfo (package opus-tools) is not installed");
        }
        const std::optional<double> seconds = opus ? OpusinfoSeconds(path) : SoxiSeconds(path);
        QVERIFY2(seconds, qPrintable(name));
        // MP3 and Opus add encoder delay and padding: a few frames.
        QVERIFY2(std::abs(*seconds - *expected) < 0.15,
                 qPrintable(QString("%1 s against %2 s").arg(*seconds).arg(*expected)));
        QStringList expectedFiles{"reference.wav", name};
        expectedFiles.sort();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expectedFiles);
    }

    // An empty box still gives a valid file, which holds no speech.
    void emptyBox() {
        文本.setContent(QString());
        const QString path = dir.filePath("empty.wav");
        dialogs.fileAnswers = {path};
        files::ExportSound(文本, 声音, dialogs, tts, &window);
        const std::optional<testing::Wave> wave = testing::ReadWave(path);
        QVERIFY(wave);
        QVERIFY(testing::Rms(wave->samples) < 50);
        QVERIFY(SoxiSeconds(path));
        QVERIFY(dialogs.messages.isEmpty());
    }

    // No, or Cancel in the save dialog: nothing is written, also over an earlier file.
    void nothingWritten_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No") << false;
        QTest::newRow("Cancel in the save dialog") << true;
    }
    void nothingWritten() {
        QFETCH(bool, yes);
        dialogs.answerYes = yes;
        dialogs.fileAnswers = {std::nullopt};
        files::ExportSound(文本, 声音, dialogs, tts, &window);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }

    // A long rendering shows its progress in a modal window that keeps being painted; Cancel
    // ends it at once and leaves no file, and an earlier file of the name stays as it was.
    void cancelLongRendering_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel button") << "button";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("window closed") << "close";
    }
    void cancelLongRendering() {
        QFETCH(QString, how);
        const QString path = dir.filePath("long.wav");
        {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier file");
        }
        文本.setContent(kLongText);
        dialogs.fileAnswers = {path};
        QList<int> values;
        bool modal = false;
        bool asked = false;
        QString label;
        QTimer watcher;
        watcher.setInterval(20);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (progress == nullptr || asked) {
                return;
            }
            modal = progress->isVisible() && progress->windowModality() == Qt::ApplicationModal;
            label = progress->labelText();
            if (values.isEmpty() || values.last() != progress->value()) {
                values.append(progress->value());
            }
            // Three different values: the window follows the rendering; then Cancel.
            if (values.size() >= 3) {
                asked = true;
                if (how == "button") {
                    QPushButton* cancel = progress->findChild<QPushButton*>();
                    QVERIFY(cancel);
                    QTest::mouseClick(cancel, Qt::LeftButton);
                } else if (how == "escape") {
                    QTest::keyClick(progress, Qt::Key_Escape);
                } else {
                    progress->close();
                }
            }
        });
        watcher.start();
        files::ExportSound(文本, 声音, dialogs, tts, &window);
        watcher.stop();
        QVERIFY2(values.size() >= 3, qPrintable(QString::number(values.size())));
        QVERIFY(std::is_sorted(values.cbegin(), values.cend()));
        QVERIFY(values.last() < 1000); // cancelled before the end
        QVERIFY(modal);
        QVERIFY2(label.contains(QDir::toNativeSeparators(path)), qPrintable(label));
        QVERIFY(dialogs.messages.isEmpty());
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("earlier file"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"long.wav"});

        // The window works normally afterwards: the next export renders.
        文本.setContent(kText);
        dialogs.fileAnswers = {path};
        files::ExportSound(文本, 声音, dialogs, tts, &window);
        QVERIFY(testing::ReadWave(path));
    }

private:
    speech::EspeakService service{toolkit::DecodeTextFile};
    speech::ETextToSpeech tts{service};
    QTemporaryDir dir;
    fakes::ScriptedDialogs dialogs;
    QWidget window;
    toolkit::EditBox 文本;
    toolkit::CommonDlg 声音;
};

QTEST_MAIN(SoundExportEndToEndTest)
#include "SoundExportEndToEndTest.moc"
