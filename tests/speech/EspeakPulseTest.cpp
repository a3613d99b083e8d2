// The espeak-ng speech service on a real sound server (the test server's null sink, whose monitor
// is recorded): speech is heard, a stop silences it at once, a rate change acts on speech under
// way, a file rendering goes ahead of speech, and a missing or vanishing server fails cleanly.
#include "EngineRendering.h"
#include "PulseRecorder.h"
#include "WaveReader.h"
#include "speech/TextToSpeech.h"
#include "speech/espeak/EspeakService.h"
#include "support/PrivateSoundServer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

#include <signal.h>

using namespace std::chrono_literals;
using testing::PulseRecorder;
using Clock = PulseRecorder::Clock;

namespace {

const QString kGreeting = QStringLiteral("欢迎使用Lirvane！程序即将开始朗读");
const QString kEnglish = QStringLiteral(
    "The quick brown fox jumps over the lazy dog. Reading aloud helps people who listen "
    "rather than read, and a good voice keeps a steady pace. This sentence ends the test.");

quint16 English() {
    return 0x0409;
}

qint64 Milliseconds(Clock::duration duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

// Waits (running the event loop) until the recorder hears sound after `since`.
std::optional<Clock::time_point> WaitForSound(const PulseRecorder& recorder,
                                              Clock::time_point since,
                                              std::chrono::milliseconds timeout = 3000ms) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (auto heard = recorder.firstSoundAfter(since)) {
            return heard;
        }
        QTest::qWait(5);
    }
    return std::nullopt;
}

} // namespace

class EspeakPulseTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
            QSKIP("no test sound server: run under scripts/with-test-services.sh");
        }
        QString error;
        if (!recorder.start(&error)) {
            QSKIP(qPrintable("cannot record the test sink: " + error));
        }
        voice = service.createVoice();
        if (!voice) {
            QSKIP("espeak-ng cannot start on this machine");
        }
        voice->setEventHandler(
            [this](speech::SpeechEventKind id, speech::SpeechError) { events.append(id); });
        QVERIFY(dir.isValid());
    }

    void init() {
        QVERIFY(voice->setVoice("cmn-mixed"));
        QVERIFY(voice->setRate(0));
        events.clear();
    }

    void cleanup() {
        voice->stop();
        voice->waitUntilDone(5000);
    }

    // Speech is heard, for about as long as its rendering lasts, between a stream start and end.
    void speechIsHeard() {
        // The same text rendered into a file by a voice of its own, whose events are not counted.
        const std::unique_ptr<speech::Voice> renderer = service.createVoice();
        QVERIFY(renderer && renderer->setVoice("cmn-mixed"));
        const std::optional<testing::Wave> rendering =
            testing::RenderToWave(*renderer, dir.filePath("greeting.wav"), kGreeting);
        QVERIFY(rendering);
        const Clock::time_point asked = Clock::now();
        QVERIFY(voice->speak(kGreeting, speech::TextKind::Plain));
        voice->waitUntilDone(-1);
        const Clock::time_point done = Clock::now();
        QTest::qWait(200);
        const std::optional<Clock::time_point> first = recorder.firstSoundAfter(asked);
        const std::optional<Clock::time_point> last = recorder.lastSoundAfter(asked);
        QVERIFY2(first && last, "nothing was heard");
        QVERIFY(recorder.rms(*first, *last) > 500);
        const double heard = double(Milliseconds(*last - *first)) / 1000;
        const double rendered = testing::SpeechSeconds(*rendering);
        QVERIFY2(heard > 0.85 * rendered && heard < 1.2 * rendered,
                 qPrintable(QString("heard %1 s of %2 s").arg(heard).arg(rendered)));
        QVERIFY2(*last < done + 200ms, "the voice reported the end before it was heard");
        QTRY_COMPARE(events, (QList<speech::SpeechEventKind>{speech::SpeechEventKind::StreamStart,
                                                             speech::SpeechEventKind::StreamEnd}));
    }

    // Speech goes on without a gap where the voice changes with the script; the longest silence
    // heard is the pause at the paragraph break, as long as in the same text rendered into a file.
    void mixedSpeechRunsOn() {
        const QString text = QStringLiteral("欢迎使用Lirvane程序即将开始，版本为 V1.2\r\n\r\n谢谢");
        const std::unique_ptr<speech::Voice> renderer = service.createVoice();
        QVERIFY(renderer && renderer->setVoice("cmn-mixed"));
        const std::optional<testing::Wave> rendering =
            testing::RenderToWave(*renderer, dir.filePath("mixed.wav"), text);
        QVERIFY(rendering);
        double pause = 0;
        for (const testing::Silence& silence : testing::Silences(*rendering, 0.1)) {
            pause = std::max(pause, silence.seconds);
        }
        QVERIFY2(pause > 0.2, "the rendering has no pause at the paragraph break");
        const Clock::time_point asked = Clock::now();
        QVERIFY(voice->speak(text, speech::TextKind::Plain));
        voice->waitUntilDone(-1);
        QTest::qWait(200);
        const std::optional<Clock::time_point> first = recorder.firstSoundAfter(asked);
        const std::optional<Clock::time_point> last = recorder.lastSoundAfter(asked);
        QVERIFY2(first && last, "nothing was heard");
        const double longest = double(Milliseconds(recorder.longestSilence(*first, *last))) / 1000;
        QVERIFY2(std::abs(longest - pause) < 0.2,
                 qPrintable(QString("heard %1 s, rendered %2 s").arg(longest).arg(pause)));
    }

    // A stop silences speech under way at once and ends the stream.
    void stopSilencesSpeech() {
        const Clock::time_point asked = Clock::now();
        QVERIFY(voice->speak(kEnglish.repeated(20), speech::TextKind::Plain));
        QVERIFY(WaitForSound(recorder, asked));
        QTest::qWait(500);
        const Clock::time_point stopped = Clock::now();
        voice->stop();
        voice->waitUntilDone(-1);
        QTest::qWait(400);
        const std::optional<Clock::time_point> last = recorder.lastSoundAfter(asked);
        QVERIFY(last);
        QVERIFY2(
            *last < stopped + 150ms,
            qPrintable(QString("heard %1 ms after the stop").arg(Milliseconds(*last - stopped))));
        QTRY_COMPARE(events, (QList<speech::SpeechEventKind>{speech::SpeechEventKind::StreamStart,
                                                             speech::SpeechEventKind::StreamEnd}));
    }

    // A rate change acts on the speech under way: what remains after the change is much shorter
    // at the fastest rate than at the slowest.
    void rateChangeActsOnSpeechUnderWay() {
        QVERIFY(voice->setVoice("en-us"));
        const qint64 fast = remainingAfterRateChange(10);
        const qint64 slow = remainingAfterRateChange(-10);
        QVERIFY2(fast * 2 < slow,
                 qPrintable(QString("%1 ms fast, %2 ms slow").arg(fast).arg(slow)));
    }

    // A file rendering asked for while speech is heard goes ahead at full speed; the speech pauses
    // meanwhile and carries on afterwards. A folder that does not exist fails, and speech is still
    // heard afterwards.
    void renderingGoesAheadOfSpeech() {
        speech::ETextToSpeech tts(service, English);
        tts.Create();
        QVERIFY(tts.IsCreated());
        const Clock::time_point asked = Clock::now();
        QVERIFY(tts.Speak(0, kEnglish.repeated(5)));
        QVERIFY(WaitForSound(recorder, asked));

        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression("^Cannot create the wave file .*missing/speech.wav: "));
        QVERIFY(!tts.SpeakToWaveFile(0, kGreeting, dir.filePath("missing/speech.wav")));
        const QString path = dir.filePath("during.wav");
        QElapsedTimer rendering;
        rendering.start();
        QVERIFY(tts.SpeakToWaveFile(0, kEnglish, path));
        const qint64 renderingMs = rendering.elapsed();
        const std::optional<testing::Wave> wave = testing::ReadWave(path);
        QVERIFY(wave);
        QVERIFY(wave->seconds() > 8);
        // Far faster than speaking it.
        QVERIFY2(double(renderingMs) < wave->seconds() * 1000 / 2,
                 qPrintable(QString("%1 ms for %2 s").arg(renderingMs).arg(wave->seconds())));

        const Clock::time_point rendered = Clock::now();
        QVERIFY2(WaitForSound(recorder, rendered), "speech did not carry on after the rendering");
        QVERIFY(tts.Stop());
    }

    // Without a sound server speaking fails with one line in the log, and the first request after
    // the server is back is heard.
    void noServer() {
        testing::ServerAddress address;
        const QString testServer = qEnvironmentVariable("PULSE_SERVER");
        address.set("unix:" + dir.filePath("no-server"));
        std::unique_ptr<speech::Voice> lonely = service.createVoice();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^No sound server"));
        QVERIFY(!lonely->speak(kGreeting, speech::TextKind::Plain));

        address.set(testServer);
        const Clock::time_point asked = Clock::now();
        QVERIFY(lonely->speak(kGreeting, speech::TextKind::Plain));
        QVERIFY(WaitForSound(recorder, asked));
        lonely->stop();
    }

    // A server that goes away mid-speech ends the speech cleanly with one line in the log; the
    // next request reaches the server that took its place.
    void serverGoesAway() {
        if (QStandardPaths::findExecutable("pulseaudio").isEmpty()) {
            QSKIP("pulseaudio is not installed");
        }
        testing::ServerAddress address;
        testing::PrivateSoundServer server(dir.path());
        QVERIFY(server.start("first"));
        address.set(server.address());
        std::unique_ptr<speech::Voice> voiceOfItsOwn = service.createVoice();
        QList<speech::SpeechEventKind> itsEvents;
        QList<speech::SpeechError> reasons;
        voiceOfItsOwn->setEventHandler([&](speech::SpeechEventKind id, speech::SpeechError reason) {
            itsEvents.append(id);
            reasons.append(reason);
        });
        QVERIFY(voiceOfItsOwn->speak(kEnglish.repeated(10), speech::TextKind::Plain));
        QTRY_COMPARE(itsEvents,
                     QList<speech::SpeechEventKind>{speech::SpeechEventKind::StreamStart});
        QTest::qWait(300);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Lost the sound server"));
        server.kill();
        voiceOfItsOwn->waitUntilDone(-1);
        QTRY_COMPARE(itsEvents,
                     (QList<speech::SpeechEventKind>{speech::SpeechEventKind::StreamStart,
                                                     speech::SpeechEventKind::SpeechFailed}));
        QCOMPARE(reasons.last(), speech::SpeechError::SoundServerLost);

        QVERIFY(server.start("second"));
        address.set(server.address());
        QElapsedTimer speaking;
        speaking.start();
        QVERIFY(voiceOfItsOwn->speak(QStringLiteral("Hello again."), speech::TextKind::Plain));
        voiceOfItsOwn->waitUntilDone(5000);
        // Played, not dropped: it took about as long as it lasts.
        QVERIFY2(speaking.elapsed() > 600, qPrintable(QString::number(speaking.elapsed())));

        // A server that no longer answers refuses speaking, with its own reason.
        server.freeze(true);
        std::unique_ptr<speech::Voice> latecomer = service.createVoice();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^The sound server does not answer"));
        QVERIFY(!latecomer->speak(QStringLiteral("Hello."), speech::TextKind::Plain));
        QCOMPARE(latecomer->lastError(), speech::SpeechError::SoundServerNotAnswering);
        server.freeze(false);
    }

    // A server that stops answering once a voice is connected to it: a request made then fails as
    // an event, and so does speech under way when the server freezes mid-text; both name the
    // reason. Speech is heard again once the server carries on.
    void serverFreezes() {
        if (QStandardPaths::findExecutable("pulseaudio").isEmpty()) {
            QSKIP("pulseaudio is not installed");
        }
        testing::ServerAddress address;
        testing::PrivateSoundServer server(dir.path());
        QVERIFY(server.start("freezing"));
        address.set(server.address());
        std::unique_ptr<speech::Voice> connected = service.createVoice();
        QList<std::pair<speech::SpeechEventKind, speech::SpeechError>> itsEvents;
        connected->setEventHandler([&](speech::SpeechEventKind id, speech::SpeechError reason) {
            itsEvents.append({id, reason});
        });
        QVERIFY(connected->speak(QStringLiteral("Hello."), speech::TextKind::Plain));
        connected->waitUntilDone(-1);
        QTRY_COMPARE(itsEvents.size(), 2);
        itsEvents.clear();

        const std::pair<speech::SpeechEventKind, speech::SpeechError> notAnswering{
            speech::SpeechEventKind::SpeechFailed, speech::SpeechError::SoundServerNotAnswering};
        server.freeze(true);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^The sound server does not answer"));
        QVERIFY(connected->speak(QStringLiteral("Hello."), speech::TextKind::Plain));
        QTRY_COMPARE(itsEvents, (QList<std::pair<speech::SpeechEventKind, speech::SpeechError>>{
                                    notAnswering}));
        server.freeze(false);
        itsEvents.clear();

        QVERIFY(connected->speak(kEnglish.repeated(10), speech::TextKind::Plain));
        QTRY_COMPARE(itsEvents.size(), 1);
        QTRY_VERIFY(server.hasPlayback());
        QTest::ignoreMessage(QtWarningMsg, "The sound server stopped taking sound");
        server.freeze(true);
        QTRY_COMPARE_WITH_TIMEOUT(itsEvents.size(), 2, 10000);
        QCOMPARE(itsEvents.last(), notAnswering);
        server.freeze(false);
    }

private:
    // Speaks, changes the rate once speech is heard and returns how long speech went on after.
    qint64 remainingAfterRateChange(int rate) {
        const Clock::time_point asked = Clock::now();
        if (!voice->speak(kEnglish, speech::TextKind::Plain)) {
            return -1;
        }
        const std::optional<Clock::time_point> first = WaitForSound(recorder, asked);
        if (!first) {
            return -1;
        }
        QTest::qWait(300);
        const Clock::time_point changed = Clock::now();
        voice->setRate(rate);
        voice->waitUntilDone(-1);
        QTest::qWait(200);
        voice->setRate(0);
        return Milliseconds(*recorder.lastSoundAfter(changed) - changed);
    }

    PulseRecorder recorder;
    speech::EspeakService service;
    std::unique_ptr<speech::Voice> voice;
    QList<speech::SpeechEventKind> events;
    QTemporaryDir dir;
};

QTEST_GUILESS_MAIN(EspeakPulseTest)
#include "EspeakPulseTest.moc"
