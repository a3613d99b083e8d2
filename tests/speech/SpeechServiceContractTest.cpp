// What the speech object promises whichever speech service is behind it, checked over the fake
// service of the other tests and over espeak-ng alike: speaking, stopping, the rate limits,
// rendering into wave files and the reasons for failing. Each test runs once per engine.
#include "SpeechEventRecorder.h"
#include "WaveReader.h"
#include "fakes/FakeSpeechService.h"
#include "speech/RateRange.h"
#include "speech/TextToSpeech.h"
#include "speech/espeak/EspeakService.h"
#include "support/PrivateSoundServer.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using speech::ETextToSpeech;
using speech::SpeechError;
using speech::SpeechEventKind;
using Kinds = QList<SpeechEventKind>;
constexpr SpeechEventKind kStart = SpeechEventKind::StreamStart;
constexpr SpeechEventKind kEnd = SpeechEventKind::StreamEnd;

namespace {

enum class Engine { Fake, Espeak };

const QString kShort = QStringLiteral("Hello. 你好。");
// Far longer than any wait of this test, with either engine.
const QString kLong =
    QStringLiteral("The quick brown fox jumps over the lazy dog. Reading aloud helps "
                   "people who listen rather than read, and a good voice keeps a steady "
                   "pace. ")
        .repeated(8);

quint16 English() {
    return 0x0409;
}

using EventRecorder = testing::SpeechEventRecorder;

// Adds a row per engine for each case `addCase` adds, named "engine, case".
template <typename AddCase> void forEachEngine(AddCase addCase) {
    for (const auto& [engine, name] :
         {std::pair{Engine::Fake, "fake"}, std::pair{Engine::Espeak, "espeak-ng"}}) {
        addCase(engine, QString::fromLatin1(name));
    }
}

} // namespace

Q_DECLARE_METATYPE(Engine)

class SpeechServiceContractTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void cleanup() {
        tts.reset();
        service.reset();
        fake = nullptr;
    }

    // Asynchronous speech: Speak returns at once, and the target hears the stream start, then
    // its end. Waiting speech returns once the text has been spoken: not sooner than the same
    // text spoken asynchronously lasts between its events.
    void speaking_data() {
        QTest::addColumn<Engine>("engine");
        forEachEngine([](Engine engine, const QString& name) {
            QTest::addRow("%s", qPrintable(name)) << engine;
        });
    }
    void speaking() {
        QFETCH(Engine, engine);
        if (!start(engine, true)) {
            QSKIP(qPrintable(skipReason));
        }
        EventRecorder target;
        QVERIFY(tts->Speak(0, kShort, 0, &target));
        QCOMPARE(tts->LastError(), SpeechError::None);
        QTRY_COMPARE(target.kinds, (Kinds{kStart, kEnd}));
        QCOMPARE(target.reasons, (QList<SpeechError>{SpeechError::None, SpeechError::None}));
        const qint64 spokenFor = target.at[1] - target.at[0];

        QElapsedTimer waiting;
        waiting.start();
        QVERIFY(tts->Speak(0, kShort, -1, &target));
        const qint64 waited = waiting.elapsed();
        QVERIFY2(
            waited >= spokenFor / 2,
            qPrintable(QString("waited %1 ms, speaking lasts %2 ms").arg(waited).arg(spokenFor)));
        QTRY_COMPARE(target.kinds.size(), 4);
        QCOMPARE(target.kinds.mid(2), (Kinds{kStart, kEnd}));
    }

    // Stop ends the stream under way at once; nothing more is heard of it, and the next speech
    // is heard from its start to its end.
    void stopping_data() {
        QTest::addColumn<Engine>("engine");
        forEachEngine([](Engine engine, const QString& name) {
            QTest::addRow("%s", qPrintable(name)) << engine;
        });
    }
    void stopping() {
        QFETCH(Engine, engine);
        if (!start(engine, true)) {
            QSKIP(qPrintable(skipReason));
        }
        if (fake) {
            fake->speakingMilliseconds = 600000;
        }
        EventRecorder target;
        QVERIFY(tts->Speak(0, kLong, 0, &target));
        QTRY_COMPARE(target.kinds, Kinds{kStart});
        QVERIFY(tts->Stop());
        QCOMPARE(tts->LastError(), SpeechError::None);
        QTRY_COMPARE(target.kinds, (Kinds{kStart, kEnd}));

        if (fake) {
            fake->speakingMilliseconds = 100;
        }
        QVERIFY(tts->Speak(0, kShort, -1, &target));
        QTRY_COMPARE(target.kinds.size(), 4);
        QCOMPARE(target.kinds, (Kinds{kStart, kEnd, kStart, kEnd}));
    }

    // The ends of the rate scale are taken, one step past either end is refused.
    void rateLimits_data() {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("taken");
        forEachEngine([](Engine engine, const QString& name) {
            const std::tuple<const char*, int, bool> rates[]{
                {"slowest", speech::kSlowestRate, true},
                {"fastest", speech::kFastestRate, true},
                {"normal", 0, true},
                {"below the slowest", speech::kSlowestRate - 1, false},
                {"above the fastest", speech::kFastestRate + 1, false},
            };
            for (const auto& [what, rate, taken] : rates) {
                QTest::addRow("%s, %s", qPrintable(name), what) << engine << rate << taken;
            }
        });
    }
    void rateLimits() {
        QFETCH(Engine, engine);
        QFETCH(int, rate);
        QFETCH(bool, taken);
        if (!start(engine, false)) {
            QSKIP(qPrintable(skipReason));
        }
        QCOMPARE(tts->SetRate(rate), taken);
        QCOMPARE(tts->LastError(), taken ? SpeechError::None : SpeechError::InvalidArgument);
    }

    // A rendering leaves a readable wave file, sound for a text and a valid file for an empty
    // one, and raises the stream events; a file in a folder that does not exist is refused as not
    // writable and not created, and a rendering cancelled through its progress leaves no file.
    void rendering_data() {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("file"); // in the test's folder
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("rendered");
        forEachEngine([](Engine engine, const QString& name) {
            QTest::addRow("%s, text", qPrintable(name))
                << engine << kShort << QString("text.wav") << false << true;
            QTest::addRow("%s, empty text", qPrintable(name))
                << engine << QString() << QString("empty.wav") << false << true;
            QTest::addRow("%s, missing folder", qPrintable(name))
                << engine << kShort << QString("missing/speech.wav") << false << false;
            QTest::addRow("%s, cancelled", qPrintable(name))
                << engine << kShort << QString("cancelled.wav") << true << false;
        });
    }
    void rendering() {
        QFETCH(Engine, engine);
        QFETCH(QString, text);
        QFETCH(QString, file);
        QFETCH(bool, cancel);
        QFETCH(bool, rendered);
        if (!start(engine, false)) {
            QSKIP(qPrintable(skipReason));
        }
        const QString path = dir.filePath(QTest::currentDataTag()).replace(' ', '_') + '-' + file;
        if (file.startsWith("missing/") && engine == Engine::Espeak) {
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^Cannot create the wave file .*speech.wav: "));
        }
        EventRecorder target;
        QVERIFY(tts->Speak(3, QString(), 0, &target));
        const auto progress = [cancel](qsizetype, qsizetype) { return !cancel; };
        QCOMPARE(tts->SpeakToWaveFile(0, text, path, progress), rendered);
        if (rendered) {
            QTRY_COMPARE(target.kinds, (Kinds{kStart, kEnd}));
        }
        QCOMPARE(tts->LastError(), rendered ? SpeechError::None : SpeechError::FileNotWritable);
        const std::optional<testing::Wave> wave = testing::ReadWave(path);
        QCOMPARE(wave.has_value(), rendered);
        if (wave) {
            QVERIFY(wave->format.sampleRate > 0);
            QCOMPARE(wave->format.channels, 1);
            QVERIFY(text.isEmpty() || !wave->samples.isEmpty());
        }
    }

    // The reasons a command fails: a sound server that is not there (refused at once, or reported
    // to the target in place of the speech) and a voice that is not installed.
    void failureReasons_data() {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<QString>("failure");
        forEachEngine([](Engine engine, const QString& name) {
            QTest::addRow("%s, no sound server", qPrintable(name))
                << engine << QString("no sound server");
            QTest::addRow("%s, unknown voice", qPrintable(name))
                << engine << QString("unknown voice");
        });
    }
    void failureReasons() {
        QFETCH(Engine, engine);
        QFETCH(QString, failure);
        testing::ServerAddress address; // puts the test server back afterwards
        if (failure == "no sound server") {
            address.set("unix:" + dir.filePath("no-server"));
        }
        if (!start(engine, false)) {
            QSKIP(qPrintable(skipReason));
        }
        if (failure == "unknown voice") {
            QVERIFY(!tts->SelectVoice(QStringLiteral("No such voice")));
            QCOMPARE(tts->LastError(), SpeechError::NoSuchVoice);
            return;
        }
        if (fake) {
            fake->speakFails = true;
            fake->speakError = SpeechError::NoSoundServer;
        } else {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^No sound server"));
        }
        EventRecorder target;
        if (tts->Speak(0, kShort, 0, &target)) {
            QTRY_VERIFY(target.kinds.contains(SpeechEventKind::SpeechFailed));
            QCOMPARE(target.reasons.last(), SpeechError::NoSoundServer);
            QVERIFY(!target.kinds.contains(kEnd));
        } else {
            QCOMPARE(tts->LastError(), SpeechError::NoSoundServer);
        }
    }

private:
    // Makes the speech object over `engine`'s service; false, with the reason in skipReason, when
    // the engine cannot run here. `speaks`: the test plays sound on the test sound server.
    bool start(Engine engine, bool speaks) {
        if (engine == Engine::Fake) {
            auto fakeService = std::make_unique<fakes::FakeSpeechService>();
            fakeService->addVoice("en", "English");
            fake = fakeService.get();
            service = std::move(fakeService);
        } else {
            if (speaks && qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
                skipReason = "no test sound server: run under scripts/with-test-services.sh";
                return false;
            }
            service = std::make_unique<speech::EspeakService>();
        }
        tts = std::make_unique<ETextToSpeech>(*service, English);
        tts->Create();
        if (!tts->IsCreated()) {
            skipReason = "the speech engine cannot start on this machine";
            return false;
        }
        return true;
    }

    QTemporaryDir dir;
    std::unique_ptr<speech::SpeechService> service;
    fakes::FakeSpeechService* fake = nullptr; // the service when it is the fake
    std::unique_ptr<ETextToSpeech> tts;
    QString skipReason;
};

QTEST_MAIN(SpeechServiceContractTest)
#include "SpeechServiceContractTest.moc"
