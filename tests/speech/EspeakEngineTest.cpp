// The espeak-ng speech service with the real engine, rendering into wave files: the files against
// what `espeak-ng -w` renders, mixed Chinese and English reading, text kinds, rate and events.
#include "EngineRendering.h"
#include "FileSizeLimit.h"
#include "WaveReader.h"
#include "speech/TextToSpeech.h"
#include "speech/espeak/EspeakService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>

using testing::ReadWave;
using testing::Similarity;
using testing::Wave;
using testing::WithoutTrailingSilence;

namespace {

const QString kEnglish = QStringLiteral(
    "The quick brown fox jumps over the lazy dog. Reading aloud helps people who listen "
    "rather than read, and a good voice keeps a steady pace. This sentence ends the test, "
    "after a short pause.");
const QString kChinese = QStringLiteral("浮云终日行，游子久不至。三夜频梦君，情亲见君意。"
                                        "告归常局促，苦道来不易。江湖多风波，舟楫恐失坠。");
const QString kGreeting = QStringLiteral("欢迎使用Lirvane！程序即将开始朗读");

const speech::AudioFormat kEngineFormat{22050, 1, 16};

constexpr double kLoud = 500; // RMS of speech is in the thousands, silence is 0

quint16 English() {
    return 0x0409;
}
quint16 SimplifiedChinese() {
    return 0x0804;
}

using LanguageId = quint16 (*)();

} // namespace

class EspeakEngineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        voice = service.createVoice();
        if (!voice) {
            QSKIP("espeak-ng cannot start on this machine");
        }
        QVERIFY(dir.isValid());
        // The engine's very first synthesis in a process comes out a little shorter than every
        // later one; start the comparisons from the steady state.
        QVERIFY(render(kGreeting));
    }

    void renderingIsInTheEnginesFormat() {
        const std::optional<Wave> wave = render(QStringLiteral("Hello"));
        QVERIFY(wave);
        QCOMPARE(wave->format, kEngineFormat);
    }

    // A rendered file is a valid wave file in the output format, holds speech, and lasts as long
    // as espeak-ng's own rendering of the same text with the same voice.
    void renderingMatchesEspeakNg_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("espeakVoice");
        QTest::addColumn<QString>("text");
        QTest::newRow("english") << "en-us"
                                 << "en-us" << kEnglish;
        QTest::newRow("chinese, pinyin voice") << "cmn-latn-pinyin"
                                               << "cmn-latn-pinyin" << kChinese;
        QTest::newRow("chinese, mixed voice") << "cmn-mixed"
                                              << "cmn-latn-pinyin" << kChinese;
        QTest::newRow("english, mixed voice") << "cmn-mixed"
                                              << "en-us" << kEnglish;
    }
    void renderingMatchesEspeakNg() {
        QFETCH(QString, token);
        QFETCH(QString, espeakVoice);
        QFETCH(QString, text);
        QVERIFY(voice->setVoice(token));
        const std::optional<Wave> ours = render(text);
        QVERIFY(ours);
        QCOMPARE(ours->format, kEngineFormat);
        QVERIFY2(testing::Rms(ours->samples) > kLoud, "the file is silent");
        const std::optional<Wave> theirs = espeakNg(espeakVoice, text);
        const double expected = testing::SpeechSeconds(*theirs);
        const double actual = testing::SpeechSeconds(*ours);
        QVERIFY2(std::abs(actual - expected) <= 0.1 * expected,
                 qPrintable(QString("%1 s, espeak-ng %2 s").arg(actual).arg(expected)));
    }

    // The mixed voice reads the Chinese in Mandarin and "Lirvane" in English: its rendering
    // sounds like the American English voice's "Lirvane!" and the Pinyin voice's reading of the
    // Chinese, where the Pinyin voice alone reads "Lirvane" as Pinyin. (A voice's samples differ
    // slightly from one rendering to the next, so sound is compared, not samples.)
    void mixedVoiceReadsEnglishWordsInEnglish() {
        QVERIFY(voice->setVoice("en-us"));
        const QVector<qint16> english = render("Lirvane!")->samples;
        QVERIFY(voice->setVoice("cmn-latn-pinyin"));
        const QVector<qint16> welcome = WithoutTrailingSilence(render("欢迎使用")->samples);
        const QVector<qint16> rest = render("程序即将开始朗读")->samples;
        const QVector<qint16> pinyin = render(kGreeting)->samples;
        QVERIFY(voice->setVoice("cmn-mixed"));
        const QVector<qint16> mixed = render(kGreeting)->samples;

        const QVector<qint16> englishWord = WithoutTrailingSilence(english);
        const double mixedScore = Similarity(mixed, englishWord);
        const double pinyinScore = Similarity(pinyin, englishWord);
        QVERIFY2(mixedScore > 0.95 && pinyinScore < 0.8,
                 qPrintable(QString("mixed %1, pinyin %2").arg(mixedScore).arg(pinyinScore)));
        QVERIFY(Similarity(mixed, welcome) > 0.95);
        QVERIFY(Similarity(mixed, rest) > 0.95);
        // Nothing but the three pieces, and no pause where the Mandarin runs into the English.
        const double pieces = double(welcome.size() + english.size() + rest.size());
        QVERIFY2(std::abs(double(mixed.size()) - pieces) < 0.02 * pieces,
                 qPrintable(QString("%1 samples, pieces %2").arg(mixed.size()).arg(pieces)));
    }

    // Numbers inside Chinese are read in Chinese by the mixed voice.
    void mixedVoiceReadsNumbersInChineseText() {
        QVERIFY(voice->setVoice("cmn-mixed"));
        const QVector<qint16> mixed = render("共有3个人")->samples;
        const QVector<qint16> mandarin = espeakNg("cmn-latn-pinyin", "共有3个人")->samples;
        QVERIFY(Similarity(mixed, mandarin) > 0.9);
        QVERIFY(std::abs(mixed.size() - mandarin.size()) < mandarin.size() / 50);
    }

    // A text file is read in its own encoding (byte-order mark or valid UTF-8) or as GBK, and
    // sounds the same as the text itself.
    void textFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QStringEncoder gbk("GB18030");
        QTest::newRow("gbk") << QByteArray(gbk.encode(kGreeting));
        QTest::newRow("utf-8") << kGreeting.toUtf8();
        QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF" + kGreeting.toUtf8());
        QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        QTest::newRow("utf-16 with mark") << QByteArray(utf16.encode(kGreeting));
    }
    void textFile() {
        QFETCH(QByteArray, bytes);
        const QString path = dir.filePath("text.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        QVERIFY(voice->setVoice("cmn-mixed"));
        const std::optional<Wave> fromFile = render(path, speech::TextKind::FileName);
        QVERIFY(fromFile);
        // Misread bytes would be read as other letters or not at all.
        const QVector<qint16> direct = render(kGreeting)->samples;
        QVERIFY2(std::abs(fromFile->samples.size() - direct.size()) < direct.size() / 50,
                 qPrintable(QString("%1 samples from the file, %2 from the text")
                                .arg(fromFile->samples.size())
                                .arg(direct.size())));
    }

    // A text file that cannot be read is refused for speaking and rendering alike, and the
    // rendering leaves no file.
    void unreadableFileIsRefused() {
        for (const QString& textFile : {dir.filePath("missing.txt"), dir.path()}) {
            QVERIFY(!voice->speak(textFile, speech::TextKind::FileName));
            QCOMPARE(voice->lastError(), speech::SpeechError::UnreadableTextFile);
            const QString path = dir.filePath("unread.wav");
            QVERIFY(!voice->renderToFile(path, textFile, speech::TextKind::FileName));
            QCOMPARE(voice->lastError(), speech::SpeechError::UnreadableTextFile);
            QCOMPARE(QDir(dir.path()).entryList({"unread*"}, QDir::Files | QDir::Hidden), {});
        }
    }

    // Markup is obeyed, not read aloud: a one-second break lengthens the speech by a second.
    void markup() {
        QVERIFY(voice->setVoice("en-us"));
        const std::optional<Wave> plain =
            render("<speak>Hello world</speak>", speech::TextKind::Markup);
        const std::optional<Wave> withBreak =
            render("<speak>Hello <break time=\"1000ms\"/> world</speak>", speech::TextKind::Markup);
        const std::optional<Wave> text = render("Hello world");
        QVERIFY(Similarity(plain->samples, text->samples) > 0.9);
        QVERIFY(std::abs(plain->seconds() - text->seconds()) < 0.1);
        const double added = withBreak->seconds() - plain->seconds();
        QVERIFY2(added > 0.8 && added < 1.3, qPrintable(QString::number(added)));
    }

    // The rate scale reaches from clearly slower to clearly faster than normal.
    void rate() {
        QVERIFY(voice->setVoice("en-us"));
        QVERIFY(voice->setRate(-10));
        const double slow = testing::SpeechSeconds(*render(kEnglish));
        QVERIFY(voice->setRate(0));
        const double normal = testing::SpeechSeconds(*render(kEnglish));
        QVERIFY(voice->setRate(10));
        const double fast = testing::SpeechSeconds(*render(kEnglish));
        QVERIFY(!voice->setRate(11));
        QVERIFY(voice->setRate(0));
        QVERIFY2(slow > 1.6 * normal && normal > 1.6 * fast,
                 qPrintable(QString("%1 %2 %3").arg(slow).arg(normal).arg(fast)));
    }

    void everyRateStepIsFaster_data() {
        QTest::addColumn<QString>("voiceId");
        QTest::addColumn<QString>("text");
        const auto tokens = service.voiceTokens();
        QVERIFY(tokens && !tokens->empty());
        for (const speech::VoiceToken& token : *tokens) {
            const bool english = token.descriptions.value(QString()).startsWith("English");
            const QString text = english ? QStringLiteral("Reading aloud helps people who listen "
                                                          "rather than read. The pace is steady.")
                                         : QStringLiteral("浮云终日行，游子久不至。Reading aloud "
                                                          "helps. 三夜频梦君，情亲见君意。");
            QTest::newRow(qPrintable(token.id)) << token.id << text;
        }
    }

    // From -10 to 10 every rate reads the same text in less time than the rate before, for every
    // offered voice.
    void everyRateStepIsFaster() {
        QFETCH(QString, voiceId);
        QFETCH(QString, text);
        QVERIFY(voice->setVoice(voiceId));
        QStringList seconds;
        double previous = 0;
        int slower = 0;
        for (int rate = -10; rate <= 10; ++rate) {
            QVERIFY(voice->setRate(rate));
            const std::optional<Wave> wave = render(text);
            QVERIFY(wave);
            const double duration = testing::SpeechSeconds(*wave);
            seconds << QString::number(duration, 'f', 3);
            if (rate > -10 && duration >= previous) {
                ++slower;
            }
            previous = duration;
        }
        QVERIFY(voice->setRate(0));
        QVERIFY2(slower == 0, qPrintable("-10..10: " + seconds.join(u' ')));
    }

    // Stream start and end arrive on the thread that created the voice, from its event loop.
    void eventsComeFromTheEventLoop() {
        QCoreApplication::sendPostedEvents(); // events of earlier tests
        QList<speech::SpeechEventKind> events;
        QList<QThread*> threads;
        voice->setEventHandler([&](speech::SpeechEventKind kind, speech::SpeechError) {
            events.append(kind);
            threads.append(QThread::currentThread());
        });
        QVERIFY(voice->renderToFile(dir.filePath("events.wav"), "Hello", speech::TextKind::Plain));
        QVERIFY(events.isEmpty());
        QTRY_COMPARE(events, (QList<speech::SpeechEventKind>{speech::SpeechEventKind::StreamStart,
                                                             speech::SpeechEventKind::StreamEnd}));
        QCOMPARE(threads, (QList<QThread*>{QThread::currentThread(), QThread::currentThread()}));
        voice->setEventHandler({});
    }

    // A rendering cancelled through its progress stops at once: it takes less time than a
    // rendering of a fraction of its text, and leaves no file.
    void cancelStopsRendering() {
        QVERIFY(voice->setVoice("en-us"));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(render(kEnglish.repeated(4)));
        const qint64 whole = clock.elapsed();
        const QString path = dir.filePath("stopped.wav");
        clock.restart();
        QVERIFY(!voice->renderToFile(path, kEnglish.repeated(200), speech::TextKind::Plain,
                                     [](qsizetype done, qsizetype) { return done == 0; }));
        const qint64 cancelled = clock.elapsed();
        QCOMPARE(voice->lastError(), speech::SpeechError::FileNotWritable);
        QVERIFY2(
            cancelled < whole,
            qPrintable(
                QString("cancelled after %1 ms, 4 paragraphs in %2 ms").arg(cancelled).arg(whole)));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(QDir(dir.path()).entryList({"stopped*"}, QDir::Files | QDir::Hidden), {});
    }

    // The voice list a user picks from, in each interface language: every voice named, Chinese
    // voices first, the default one reading Chinese first of all, and each name selects its voice.
    void speechObjectListsVoices_data() {
        QTest::addColumn<LanguageId>("language");
        QTest::addColumn<QString>("chineseMark");
        QTest::addColumn<QString>("englishMark");
        QTest::newRow("zh_CN") << LanguageId(SimplifiedChinese) << "中文"
                               << "英语";
        QTest::newRow("en_US") << LanguageId(English) << "Chinese"
                               << "English";
    }
    void speechObjectListsVoices() {
        QFETCH(LanguageId, language);
        QFETCH(QString, chineseMark);
        QFETCH(QString, englishMark);
        speech::ETextToSpeech tts(service, language);
        tts.Create();
        const QStringList voices = tts.ListVoices();
        QVERIFY2(voices.size() >= 2, qPrintable(voices.join(" | ")));
        QVERIFY(voices.first().contains(chineseMark));
        qsizetype lastChinese = -1;
        qsizetype firstEnglish = voices.size();
        for (qsizetype i = 0; i < voices.size(); ++i) {
            QVERIFY2(!voices[i].isEmpty(), qPrintable(voices.join(" | ")));
            if (voices[i].contains(chineseMark) || voices[i].contains(QStringLiteral("粤语")) ||
                voices[i].contains(QStringLiteral("Cantonese"))) {
                lastChinese = i;
            } else if (voices[i].contains(englishMark)) {
                firstEnglish = std::min(firstEnglish, i);
            }
            QVERIFY2(tts.SelectVoice(voices[i]), qPrintable(voices[i]));
        }
        QVERIFY2(lastChinese < firstEnglish && firstEnglish < voices.size(),
                 qPrintable(voices.join(" | ")));
    }

    // Through the speech object: mode 3 binds the file (creating or emptying it) and speaks
    // nothing; a missing folder fails and later renderings still work.
    void speechObjectRendering() {
        speech::ETextToSpeech tts(service, English);
        tts.Create();
        QVERIFY(tts.IsCreated());
        QVERIFY(tts.ListVoices().first().contains("Chinese"));

        const QString path = dir.filePath("mode3.wav");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'x'));
        old.close();
        QVERIFY(tts.SpeakToWaveFile(3, "ignored", path));
        const std::optional<Wave> empty = ReadWave(path);
        QVERIFY(empty);
        QVERIFY(empty->samples.isEmpty());
        QVERIFY(tts.SpeakToWaveFile(3, "ignored", dir.filePath("new.wav")));
        QVERIFY(QFile::exists(dir.filePath("new.wav")));

        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression("^Cannot create the wave file .*missing/speech.wav: "));
        QVERIFY(!tts.SpeakToWaveFile(0, kGreeting, dir.filePath("missing/speech.wav")));
        QVERIFY(tts.SpeakToWaveFile(0, kGreeting, path));
        QVERIFY(testing::Rms(ReadWave(path)->samples) > kLoud);
    }

    // On a full disk (here: a file size limit) the rendering fails, and the file that was there
    // before stays as it was. Once there is room again the same object renders the whole text.
    void fullDiskFailsTheRendering_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("room"); // bytes a file may take
        QTest::newRow("text, no room for the header") << 0 << 40;
        QTest::newRow("nothing to speak, no room for the header") << 3 << 40;
        QTest::newRow("text cut short") << 0 << 16384;
    }
    void fullDiskFailsTheRendering() {
        QFETCH(int, mode);
        QFETCH(int, room);
        speech::ETextToSpeech tts(service, English);
        tts.Create();
        QVERIFY(tts.IsCreated());
        const QString path = dir.filePath("full.wav");
        const QString text = kEnglish + kChinese;
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
            old.write("earlier file");
        }
        {
            const testing::FileSizeLimit limit(static_cast<rlim_t>(room));
            QVERIFY(limit.isSet());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cannot (create|write) the "
                                                                  "wave file .*full.wav: "));
            QVERIFY(!tts.SpeakToWaveFile(mode, text, path));
        }
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("earlier file"));
        QCOMPARE(QDir(dir.path()).entryList({"full*"}, QDir::Files | QDir::Hidden),
                 QStringList{"full.wav"});
        QVERIFY(tts.SpeakToWaveFile(mode, text, path));
        const std::optional<Wave> whole = ReadWave(path);
        QVERIFY(whole);
        QVERIFY(mode == 3 || whole->seconds() > 10);
    }

private:
    std::optional<Wave> render(const QString& text,
                               speech::TextKind kind = speech::TextKind::Plain) {
        const QString path = dir.filePath(QString("render%1.wav").arg(++renders));
        return testing::RenderToWave(*voice, path, text, kind);
    }

    // espeak-ng's own rendering; skips the test when the program is missing.
    std::optional<Wave> espeakNg(const QString& espeakVoice, const QString& text) {
        if (!testing::HaveEspeakNgProgram()) {
            QTest::qSkip("the espeak-ng program is not installed", __FILE__, __LINE__);
            return std::nullopt;
        }
        return testing::EspeakNgRendering(dir.path(), espeakVoice, text);
    }

    speech::EspeakService service;
    std::unique_ptr<speech::Voice> voice;
    QTemporaryDir dir;
    int renders = 0;
};

QTEST_GUILESS_MAIN(EspeakEngineTest)
#include "EspeakEngineTest.moc"
