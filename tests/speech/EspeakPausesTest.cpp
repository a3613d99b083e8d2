// The pauses of mixed Chinese and English reading with the real engine: none where the voice
// changes with the script, and at punctuation and paragraph breaks the same pauses as espeak-ng's
// own reading with one voice. The address on the welcome text is read in English.
#include "EngineRendering.h"
#include "WaveReader.h"
#include "speech/espeak/EspeakService.h"
#include "speech/espeak/SpeechRate.h"

#include <QTemporaryDir>
#include <QTest>

using testing::Silence;
using testing::Silences;
using testing::Wave;

namespace {

// The program's reading of its welcome text: the spoken greeting, the text, the spoken closing.
const QString kWelcomeReading =
    QStringLiteral("欢迎使用Lirvane！程序即将开始朗读，请稍候。。") +
    QStringLiteral("欢迎使用Lirvane！\r\n\r\n您使用的当前版本为 V1.2\r\n\r\n"
                   "https://lirvane.github.io/\r\n\r\n谢谢您的使用！") +
    QStringLiteral("。程序朗读完毕！谢谢您的使用！");
const QString kAddress = QStringLiteral("https://lirvane.github.io/");

// Shorter than any pause espeak-ng makes at punctuation, longer than the gaps between its words.
constexpr double kPause = 0.25;

QString Describe(const QVector<Silence>& silences) {
    QStringList parts;
    for (const Silence& silence : silences) {
        parts.append(QString("%1 ms at %2 s").arg(qRound(silence.seconds * 1000)).arg(silence.at));
    }
    return parts.join(", ");
}

} // namespace

class EspeakPausesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        voice = service.createVoice();
        if (!voice) {
            QSKIP("espeak-ng cannot start on this machine");
        }
        QVERIFY(dir.isValid());
    }

    void init() {
        QVERIFY(voice->setVoice("cmn-mixed"));
        QVERIFY(voice->setRate(0));
    }

    // Where the script changes without punctuation, the next voice carries straight on.
    void scriptChangesRunOn_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rate");
        const QList<std::pair<const char*, QString>> texts{
            {"english word inside chinese", "欢迎使用Lirvane程序即将开始朗读"},
            {"version number", "您使用的当前版本为 V1.2 谢谢您的使用"},
            {"address", "请访问 https://lirvane.github.io/ 谢谢"},
            {"english first", "Lirvane是一个朗读程序"},
        };
        for (const int rate : {0, -10}) {
            for (const auto& [name, text] : texts) {
                QTest::addRow("%s, rate %d", name, rate) << text << rate;
            }
        }
    }
    void scriptChangesRunOn() {
        QFETCH(QString, text);
        QFETCH(int, rate);
        QVERIFY(voice->setRate(rate));
        const std::optional<Wave> wave = render(text);
        QVERIFY(wave);
        const QVector<Silence> pauses = Silences(*wave, kPause);
        QVERIFY2(pauses.isEmpty(), qPrintable(Describe(pauses)));
    }

    // The whole reading of the welcome text pauses where espeak-ng pauses reading it with the
    // Mandarin voice alone, about as long, and nowhere else.
    void pausesAreEspeakNgs_data() {
        QTest::addColumn<int>("rate");
        QTest::newRow("normal rate") << 0;
        QTest::newRow("slower") << -5;
        QTest::newRow("slowest") << speech::kSlowestRate;
    }
    void pausesAreEspeakNgs() {
        QFETCH(int, rate);
        if (!testing::HaveEspeakNgProgram()) {
            QSKIP("the espeak-ng program is not installed");
        }
        QVERIFY(voice->setRate(rate));
        const std::optional<Wave> ours = render(kWelcomeReading);
        const std::optional<Wave> theirs = testing::EspeakNgRendering(
            dir.path(), "cmn-latn-pinyin", kWelcomeReading, speech::WordsPerMinute(rate));
        QVERIFY(ours && theirs);
        const QVector<Silence> ourPauses = Silences(*ours, kPause);
        const QVector<Silence> theirPauses = Silences(*theirs, kPause);
        const QString both =
            "ours: " + Describe(ourPauses) + "; espeak-ng: " + Describe(theirPauses);
        QVERIFY2(ourPauses.size() == theirPauses.size(), qPrintable(both));
        for (qsizetype i = 0; i < ourPauses.size(); ++i) {
            const double expected = theirPauses[i].seconds;
            const double difference = std::abs(ourPauses[i].seconds - expected);
            QVERIFY2(difference <= std::max(0.15, 0.2 * expected), qPrintable(both));
        }
        if (rate == 0) {
            for (const Silence& pause : ourPauses) {
                QVERIFY2(pause.seconds <= 0.7, qPrintable(both));
            }
        }
    }

    // The home page's address on the welcome text is read by the English voice.
    void addressIsReadInEnglish() {
        const QString paragraph = QStringLiteral("您使用的当前版本为 V1.2\r\n\r\n") + kAddress +
                                  QStringLiteral("\r\n\r\n谢谢您的使用！");
        QVERIFY(voice->setVoice("en-us"));
        const QVector<qint16> english = testing::WithoutTrailingSilence(render(kAddress)->samples);
        QVERIFY(voice->setVoice("cmn-latn-pinyin"));
        const QVector<qint16> pinyin = render(paragraph)->samples;
        QVERIFY(voice->setVoice("cmn-mixed"));
        const QVector<qint16> mixed = render(paragraph)->samples;
        const double mixedScore = testing::Similarity(mixed, english);
        const double pinyinScore = testing::Similarity(pinyin, english);
        QVERIFY2(mixedScore > 0.95 && pinyinScore < 0.8,
                 qPrintable(QString("mixed %1, pinyin %2").arg(mixedScore).arg(pinyinScore)));
    }

private:
    std::optional<Wave> render(const QString& text) {
        const QString path = dir.filePath(QString("render%1.wav").arg(++renders));
        return testing::RenderToWave(*voice, path, text);
    }

    speech::EspeakService service;
    std::unique_ptr<speech::Voice> voice;
    QTemporaryDir dir;
    int renders = 0;
};

QTEST_GUILESS_MAIN(EspeakPausesTest)
#include "EspeakPausesTest.moc"
