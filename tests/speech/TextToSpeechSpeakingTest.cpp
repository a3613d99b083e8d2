// The speech object's speaking commands against the fake speech service: commands on an empty
// object, the speak modes, waiting, the rate, rendering into a wave file and event forwarding.
#include "SpeechEventRecorder.h"
#include "fakes/FakeSpeechService.h"
#include "speech/TextToSpeech.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <functional>

using fakes::FakeSpeechService;
using fakes::FakeVoice;
using speech::ETextToSpeech;
using Command = std::function<bool(ETextToSpeech&)>;
using Scenario = std::function<bool(FakeSpeechService&, ETextToSpeech&)>;

// Registering the std::function types lets QTest data columns and QFETCH carry commands and
// scenarios as values.
Q_DECLARE_METATYPE(Command)
// A command on the speech object after the fake service was set up.
Q_DECLARE_METATYPE(Scenario)
Q_DECLARE_METATYPE(speech::SpeechError)
Q_DECLARE_METATYPE(speech::TextKind)

namespace {

// Passed to ETextToSpeech as the function itself, not as its result.
quint16 Chinese() {
    return 0x0804;
}

using speech::SpeechError;

// The fake writes the wave files it renders: they go into a folder of this test's own.
QString WaveFile(const QString& name) {
    // Made once, on first use, and shared by every test of the run, so its files outlive a single
    // test; tests that check a file's existence remove it first.
    static const QTemporaryDir folder;
    return folder.filePath(name);
}
QString OutFile() {
    return WaveFile(QStringLiteral("out.wav"));
}
QString FullDiskFile() {
    return WaveFile(QStringLiteral("disk.wav"));
}

using speech::SpeechEventKind;
using speech::TextKind;
using Kinds = QList<SpeechEventKind>;

using EventRecorder = testing::SpeechEventRecorder;

} // namespace

class TextToSpeechSpeakingTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function: a fresh fake with one voice and an object created over it,
    // so every call count starts from zero.
    void init() {
        service = std::make_unique<FakeSpeechService>();
        service->addVoice("zh", "Chinese");
        tts = std::make_unique<ETextToSpeech>(*service, Chinese);
        tts->Create();
        QVERIFY(tts->IsCreated());
    }
    // The object goes first because it holds a reference to the service.
    void cleanup() {
        tts.reset();
        service.reset();
    }

    // Every command reports false and asks the service nothing while there is no voice.
    void commandsFailWhenNotCreated_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<Command>("command");
        const QList<std::pair<const char*, Command>> commands{
            {"ListVoices", [](ETextToSpeech& t) { return !t.ListVoices().isEmpty(); }},
            {"SelectVoice", [](ETextToSpeech& t) { return t.SelectVoice("Chinese"); }},
            {"SetRate", [](ETextToSpeech& t) { return t.SetRate(0); }},
            {"Speak", [](ETextToSpeech& t) { return t.Speak(0, "text"); }},
            {"Speak mode 3", [](ETextToSpeech& t) { return t.Speak(3, "", -1); }},
            {"Stop", [](ETextToSpeech& t) { return t.Stop(); }},
            {"SpeakToWaveFile",
             [](ETextToSpeech& t) { return t.SpeakToWaveFile(0, "t", "a.wav"); }},
            {"SpeakToWaveFile mode 3",
             [](ETextToSpeech& t) { return t.SpeakToWaveFile(3, "", "a.wav"); }},
        };
        // Three states times eight commands give 24 rows; each lambda returns true only when its
        // command reported success.
        for (const char* state : {"never created", "create failed", "destroyed"}) {
            for (const auto& [name, command] : commands) {
                QTest::addRow("%s, %s", state, name) << QString::fromLatin1(state) << command;
            }
        }
    }
    void commandsFailWhenNotCreated() {
        QFETCH(QString, state);
        QFETCH(Command, command);
        ETextToSpeech empty(*service, Chinese);
        if (state == "create failed") {
            // With createVoiceFails set, Create fails and leaves the object uncreated.
            service->createVoiceFails = true;
            empty.Create();
        } else if (state == "destroyed") {
            empty.Create();
            empty.Destroy();
        }
        // Dropping the fixture's object first leaves `empty` the only object that could hold a
        // voice, so the nullptr check below speaks for it alone.
        tts.reset();
        QVERIFY(!empty.IsCreated());
        QVERIFY(!command(empty));
        QCOMPARE(service->voice(), nullptr);
    }

    // Each mode speaks its kind of text, in the background; 3 speaks nothing.
    void speakModes_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("spoken");
        QTest::addColumn<TextKind>("kind");
        // Modes 0 to 2 choose how the text is read; 3 succeeds with no speak call, and anything
        // outside 0..3 is refused.
        QTest::newRow("0 text") << 0 << true << true << TextKind::Plain;
        QTest::newRow("1 file name") << 1 << true << true << TextKind::FileName;
        QTest::newRow("2 markup") << 2 << true << true << TextKind::Markup;
        QTest::newRow("3 nothing") << 3 << true << false << TextKind::Plain;
        QTest::newRow("4 rejected") << 4 << false << false << TextKind::Plain;
        QTest::newRow("-1 rejected") << -1 << false << false << TextKind::Plain;
    }
    void speakModes() {
        QFETCH(int, mode);
        QFETCH(bool, result);
        QFETCH(bool, spoken);
        QFETCH(TextKind, kind);
        QCOMPARE(tts->Speak(mode, "你好 hello"), result);
        // The fixture's voice exists from init, so it can be dereferenced even for refused modes.
        FakeVoice& voice = *service->voice();
        // Speak never renders into a file, whichever mode it gets.
        QVERIFY(voice.renderCalls.empty());
        if (!spoken) {
            QCOMPARE(voice.speakCalls.size(), 0u);
            return;
        }
        QCOMPARE(voice.speakCalls.size(), 1u);
        QCOMPARE(voice.speakCalls[0].text, QString("你好 hello"));
        QCOMPARE(voice.speakCalls[0].kind, kind);
        // With the default wait argument the voice is asked for no wait.
        QVERIFY(voice.waitCalls.empty());
    }

    void speakEmptyTextIsStillAText() {
        // An empty string still reaches the voice as a speak call; only mode 3 skips it.
        QVERIFY(tts->Speak(0, ""));
        QCOMPARE(service->voice()->speakCalls.size(), 1u);
        QCOMPARE(service->voice()->speakCalls.at(0).text, QString(""));
    }

    void speakReportsTheServiceFailure() {
        service->speakFails = true;
        // Mode 0 reports the voice's failure, while mode 3 succeeds because it asks the voice for
        // no speech.
        QVERIFY(!tts->Speak(0, "text"));
        QVERIFY(tts->Speak(3, "text"));
    }

    // Each failing command leaves its reason; the next command that succeeds clears it.
    void lastErrorNamesTheReason_data() {
        QTest::addColumn<Scenario>("scenario");
        QTest::addColumn<SpeechError>("reason");
        // Builds a scenario whose next speech fails with `error`; error and mode are captured by
        // value because the returned lambda outlives this call.
        const auto speakFailing = [](SpeechError error, int mode) {
            return [error, mode](FakeSpeechService& fake, ETextToSpeech& object) {
                fake.speakFails = true;
                fake.speakError = error;
                return object.Speak(mode, "text");
            };
        };
        QTest::newRow("no sound server")
            << Scenario(speakFailing(SpeechError::NoSoundServer, 0)) << SpeechError::NoSoundServer;
        QTest::newRow("sound server not answering")
            << Scenario(speakFailing(SpeechError::SoundServerNotAnswering, 0))
            << SpeechError::SoundServerNotAnswering;
        QTest::newRow("text file unreadable")
            << Scenario(speakFailing(SpeechError::UnreadableTextFile, 1))
            << SpeechError::UnreadableTextFile;
        // Modes outside 0..3 fail with InvalidArgument before any fake flag could matter.
        QTest::newRow("speak mode out of range")
            << Scenario(
                   [](FakeSpeechService&, ETextToSpeech& object) { return object.Speak(4, "t"); })
            << SpeechError::InvalidArgument;
        QTest::newRow("unknown voice") << Scenario([](FakeSpeechService&, ETextToSpeech& object) {
            return object.SelectVoice("Klingon");
        }) << SpeechError::NoSuchVoice;
        // A name the service lists but refuses to set gives the same reason as an unknown name.
        QTest::newRow("voice the service refuses")
            << Scenario([](FakeSpeechService& fake, ETextToSpeech& object) {
                   fake.setVoiceFails = true;
                   return object.SelectVoice("Chinese");
               })
            << SpeechError::NoSuchVoice;
        // 11 is one past the top of the -10..10 range that setRate_data shows is taken.
        QTest::newRow("rate out of range")
            << Scenario(
                   [](FakeSpeechService&, ETextToSpeech& object) { return object.SetRate(11); })
            << SpeechError::InvalidArgument;
        QTest::newRow("wave file cannot be created")
            << Scenario([](FakeSpeechService& fake, ETextToSpeech& object) {
                   fake.fileCannotBeCreated = true;
                   return object.SpeakToWaveFile(0, "t", OutFile());
               })
            << SpeechError::FileNotWritable;
        // No fake flag is set: the missing folder alone makes the rendering fail.
        QTest::newRow("wave file's folder missing")
            << Scenario([](FakeSpeechService&, ETextToSpeech& object) {
                   return object.SpeakToWaveFile(0, "t", "/no/such/folder/out.wav");
               })
            << SpeechError::FileNotWritable;
        QTest::newRow("text file to render unreadable")
            << Scenario([](FakeSpeechService& fake, ETextToSpeech& object) {
                   fake.speakFails = true;
                   fake.speakError = SpeechError::UnreadableTextFile;
                   return object.SpeakToWaveFile(1, "gone.txt", OutFile());
               })
            << SpeechError::UnreadableTextFile;
        // fileIncomplete makes the fake stop writing before the end, as on a full disk.
        QTest::newRow("wave file not written to its end")
            << Scenario([](FakeSpeechService& fake, ETextToSpeech& object) {
                   fake.fileIncomplete = true;
                   return object.SpeakToWaveFile(0, "t", FullDiskFile());
               })
            << SpeechError::FileNotWritable;
        QTest::newRow("object destroyed")
            << Scenario([](FakeSpeechService&, ETextToSpeech& object) {
                   object.Destroy();
                   return object.Speak(0, "t");
               })
            << SpeechError::NotCreated;
        // The failed Speak's result is dropped; only the second call and the error it leaves are
        // checked.
        QTest::newRow("success after a failure")
            << Scenario([](FakeSpeechService& fake, ETextToSpeech& object) {
                   fake.speakFails = true;
                   object.Speak(0, "t");
                   fake.speakFails = false;
                   return object.Speak(0, "t");
               })
            << SpeechError::None;
    }
    void lastErrorNamesTheReason() {
        QFETCH(Scenario, scenario);
        QFETCH(SpeechError, reason);
        // The scenario must succeed exactly when the expected reason is None.
        QCOMPARE(scenario(*service, *tts), reason == SpeechError::None);
        QCOMPARE(tts->LastError(), reason);
    }

    // Speech accepted that breaks off later is reported to the event target with its reason, in
    // place of the stream end; the Speak itself succeeded.
    void breakOffReachesTheTargetWithItsReason() {
        // A 50 ms speech lets the break-off arrive well within QTRY_COMPARE's default wait.
        service->speakingMilliseconds = 50;
        service->speechBreaksOff = SpeechError::SoundServerLost;
        EventRecorder target;
        QVERIFY(tts->Speak(0, "text", 0, &target));
        QCOMPARE(tts->LastError(), SpeechError::None);
        QTRY_COMPARE(target.kinds,
                     (Kinds{SpeechEventKind::StreamStart, SpeechEventKind::SpeechFailed}));
        QCOMPARE(target.reasons,
                 (QList<SpeechError>{SpeechError::None, SpeechError::SoundServerLost}));
    }

    // A rejected mode returns at once even when asked to wait for speech under way.
    void rejectedModeDoesNotWait_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("4") << 4;
        QTest::newRow("-1") << -1;
    }
    void rejectedModeDoesNotWait() {
        QFETCH(int, mode);
        // The 5 s speech is still under way when the refused call comes, so isSpeaking below shows
        // that call neither waited for it nor stopped it.
        service->speakingMilliseconds = 5000;
        QVERIFY(tts->Speak(0, "long text"));
        QVERIFY(!tts->Speak(mode, "text", -1));
        QVERIFY(service->voice()->waitCalls.empty());
        QVERIFY(service->voice()->isSpeaking());
    }

    void waitArgument_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("wait");
        QTest::addColumn<int>("speakingMs");
        QTest::addColumn<std::vector<int>>("waitCalls");
        QTest::addColumn<int>("atLeastMs");
        QTest::addColumn<bool>("stillSpeaking"); // returned before the speech ended
        // waitCalls lists what the voice was asked to wait, and any negative wait reaches it as
        // -1. atLeastMs leaves 50 or 100 ms of slack, for example 350 ms for a 400 ms speech.
        QTest::newRow("0 returns at once") << 0 << 0 << 5000 << std::vector<int>{} << 0 << true;
        QTest::newRow("negative waits for the end")
            << 0 << -1 << 400 << std::vector<int>{-1} << 350 << false;
        QTest::newRow("any negative is no limit")
            << 0 << -5 << 400 << std::vector<int>{-1} << 350 << false;
        QTest::newRow("1000 returns after about a second")
            << 0 << 1000 << 5000 << std::vector<int>{1000} << 900 << true;
        QTest::newRow("mode 3 waits for speech under way")
            << 3 << -1 << 400 << std::vector<int>{-1} << 350 << false;
    }
    void waitArgument() {
        QFETCH(int, mode);
        QFETCH(int, wait);
        QFETCH(int, speakingMs);
        QFETCH(std::vector<int>, waitCalls);
        QFETCH(int, atLeastMs);
        QFETCH(bool, stillSpeaking);
        service->speakingMilliseconds = speakingMs;
        QElapsedTimer clock;
        clock.start();
        // Mode 3 speaks nothing itself, so speech is started first without waiting, and the mode 3
        // call waits for that speech.
        if (mode == 3) {
            QVERIFY(tts->Speak(0, "already under way"));
        }
        QVERIFY(tts->Speak(mode, "text", wait));
        // For the mode 3 row the clock started before the first Speak, so both calls count in
        // elapsed.
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(service->voice()->waitCalls, waitCalls);
        QVERIFY2(elapsed >= atLeastMs, qPrintable(QString::number(elapsed)));
        QCOMPARE(service->voice()->isSpeaking(), stillSpeaking);
    }

    // Stop silences speech under way, and succeeds with nothing to stop as well.
    void stopSilences() {
        EventRecorder target;
        // Stop with nothing under way still succeeds and still reaches the voice, which is why
        // stopCalls is 2 below.
        QVERIFY(tts->Stop());
        service->speakingMilliseconds = 5000;
        QVERIFY(tts->Speak(0, "long text", 0, &target));
        // Waiting for the stream start makes the second Stop hit speech already under way.
        QTRY_COMPARE(target.kinds, Kinds{SpeechEventKind::StreamStart});
        QVERIFY(tts->Stop());
        FakeVoice& voice = *service->voice();
        QCOMPARE(voice.stopCalls, 2);
        QCOMPARE(voice.speakCalls.size(), 1u);
        QVERIFY(!voice.isSpeaking());
        // The stopped stream ends with StreamEnd, not SpeechFailed.
        QTRY_COMPARE(target.kinds,
                     (Kinds{SpeechEventKind::StreamStart, SpeechEventKind::StreamEnd}));
    }

    void setRate_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("rateAfter");
        // Both ends of -10..10 are taken; a refused rate, INT_MIN included, leaves the 3 set
        // before it in place.
        QTest::newRow("-10") << -10 << true << -10;
        QTest::newRow("0") << 0 << true << 0;
        QTest::newRow("10") << 10 << true << 10;
        QTest::newRow("11") << 11 << false << 3;
        QTest::newRow("-11") << -11 << false << 3;
        QTest::newRow("INT_MIN") << INT_MIN << false << 3;
    }
    void setRate() {
        QFETCH(int, rate);
        QFETCH(bool, result);
        QFETCH(int, rateAfter);
        // Setting 3 first gives a known rate that a refused value must leave unchanged, and one
        // rate call to count.
        QVERIFY(tts->SetRate(3));
        QCOMPARE(tts->SetRate(rate), result);
        QCOMPARE(service->voice()->rate(), rateAfter);
        // A refused rate never reaches the voice, so only the first call is counted.
        QCOMPARE(service->voice()->rateCalls.size(), result ? 2u : 1u);
    }

    void setRateReportsTheServiceFailure() {
        // 2 is within range, so the failure comes from the service alone.
        service->setRateFails = true;
        QVERIFY(!tts->SetRate(2));
    }

    // Each mode renders its kind of text into the file synchronously; 3 makes a file without
    // sound. Nothing is spoken aloud.
    void speakToWaveFile_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextKind>("kind");
        // The text column is what the voice is given. Every row passes the same text to
        // SpeakToWaveFile, and mode 3 hands the voice an empty one.
        QTest::newRow("0 text") << 0 << "正文" << TextKind::Plain;
        QTest::newRow("1 file name") << 1 << "正文" << TextKind::FileName;
        QTest::newRow("2 markup") << 2 << "正文" << TextKind::Markup;
        QTest::newRow("3 creates the file only") << 3 << "" << TextKind::Plain;
    }
    void speakToWaveFile() {
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(TextKind, kind);
        // The folder is shared across tests, so the file is removed first; isFile below then
        // proves this call made it.
        QFile::remove(OutFile());
        QVERIFY(tts->SpeakToWaveFile(mode, "正文", OutFile()));
        FakeVoice& voice = *service->voice();
        QCOMPARE(voice.renderCalls.size(), 1u);
        QCOMPARE(voice.renderCalls[0].path, OutFile());
        QCOMPARE(voice.renderCalls[0].text, text);
        QCOMPARE(voice.renderCalls[0].kind, kind);
        QVERIFY(QFileInfo(OutFile()).isFile());
        QVERIFY(voice.speakCalls.empty());
        QVERIFY(voice.waitCalls.empty());
    }

    // A rendering that fails, is cancelled through its progress or is refused leaves the file that
    // was there before as it was.
    void failedRenderingKeepsTheEarlierFile_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("cancelAt"); // progress report that answers false; -1 none
        QTest::addColumn<bool>("result");
        QTest::newRow("rendered") << 0 << "" << -1 << true;
        QTest::newRow("speaking fails") << 0 << "speakFails" << -1 << false;
        QTest::newRow("cannot be created") << 0 << "fileCannotBeCreated" << -1 << false;
        QTest::newRow("disk full") << 0 << "fileIncomplete" << -1 << false;
        QTest::newRow("disk full, mode 3") << 3 << "fileIncomplete" << -1 << false;
        QTest::newRow("cancelled at the start") << 0 << "" << 0 << false;
        QTest::newRow("cancelled at the end") << 0 << "" << 1 << false;
        QTest::newRow("mode 4") << 4 << "" << -1 << false;
        QTest::newRow("mode -1") << -1 << "" << -1 << false;
    }
    void failedRenderingKeepsTheEarlierFile() {
        QFETCH(int, mode);
        QFETCH(QString, failure);
        QFETCH(int, cancelAt);
        QFETCH(bool, result);
        // The earlier file holds a short text, not a RIFF header, so a RIFF start below tells a
        // new rendering from the kept file.
        const QString path = WaveFile(QStringLiteral("earlier.wav"));
        {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly | QIODevice::Truncate));
            earlier.write("earlier");
        }
        // At most one flag is set per row; an empty failure sets none.
        service->speakFails = failure == "speakFails";
        service->fileCannotBeCreated = failure == "fileCannotBeCreated";
        service->fileIncomplete = failure == "fileIncomplete";
        QList<QPair<qsizetype, qsizetype>> heard;
        // Records each report and answers false on report number cancelAt, counted from 0; with -1
        // it never cancels.
        const auto progress = [&](qsizetype done, qsizetype total) {
            heard.append({done, total});
            return heard.size() - 1 != cancelAt;
        };
        QCOMPARE(tts->SpeakToWaveFile(mode, "正文", path, progress), result);
        // The expected reason is None on success and InvalidArgument for modes 4 and -1. A failing
        // speak gives the fake's speakError, and every other failure, cancelling included, gives
        // FileNotWritable.
        QCOMPARE(tts->LastError(), result                    ? SpeechError::None
                                   : mode == 4 || mode == -1 ? SpeechError::InvalidArgument
                                   : service->speakFails     ? service->speakError
                                                             : SpeechError::FileNotWritable);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().startsWith("RIFF"), result);
        // Without a failure the first report is 0 of 2, and no report follows the one that
        // answered false. Cancelling at 1, the end, leaves two reports.
        if (failure.isEmpty() && cancelAt >= 0) {
            QCOMPARE(heard.first(), (QPair<qsizetype, qsizetype>{0, 2}));
            QCOMPARE(heard.size(), cancelAt + 1);
        }
        // The voice speaks aloud again afterwards.
        service->speakFails = false;
        QVERIFY(tts->Speak(0, "aloud"));
        // lastSpokenText shows the text went to the voice to be spoken, not into a file.
        QCOMPARE(service->voice()->lastSpokenText(), QString("aloud"));
    }

    void eventsReachTheTarget() {
        service->speakingMilliseconds = 50;
        EventRecorder target;
        QVERIFY(tts->Speak(0, "text", 0, &target));
        QTRY_COMPARE(target.kinds,
                     (Kinds{SpeechEventKind::StreamStart, SpeechEventKind::StreamEnd}));
        // Delivered synchronously, while the voice raises the event, with its reason.
        service->voice()->emitEvent(SpeechEventKind::SpeechFailed, SpeechError::SoundServerLost);
        QCOMPARE(target.kinds.last(), SpeechEventKind::SpeechFailed);
        QCOMPARE(target.reasons.last(), SpeechError::SoundServerLost);
    }

    void targetStaysUntilReplaced() {
        EventRecorder first;
        EventRecorder second;
        QVERIFY(tts->Speak(3, "", 0, &first));
        // A null target keeps the one stored before, so `first` still hears the next event.
        QVERIFY(tts->Speak(3, "", 0, nullptr));
        service->voice()->emitEvent(SpeechEventKind::StreamEnd);
        QCOMPARE(first.kinds, Kinds{SpeechEventKind::StreamEnd});
        // A new target replaces `first`, which hears nothing more.
        QVERIFY(tts->Speak(3, "", 0, &second));
        service->voice()->emitEvent(SpeechEventKind::StreamEnd);
        QCOMPARE(first.kinds.size(), 1);
        QCOMPARE(second.kinds, Kinds{SpeechEventKind::StreamEnd});
    }

    void rejectedModeStoresNoTarget() {
        EventRecorder target;
        // The refused Speak stores no target, so the event emitted next reaches nobody.
        QVERIFY(!tts->Speak(4, "text", 0, &target));
        service->voice()->emitEvent(SpeechEventKind::StreamEnd);
        QVERIFY(target.kinds.isEmpty());
    }

    void noEventsAfterRecreate() {
        service->speakingMilliseconds = 50;
        EventRecorder target;
        QVERIFY(tts->Speak(0, "text", 0, &target));
        // Recreate drops the stored target, and the Speak after it passes none.
        tts->Recreate();
        QVERIFY(tts->Speak(0, "text"));
        service->voice()->emitEvent(SpeechEventKind::StreamEnd);
        // 300 ms leaves time for the 50 ms first speech and any queued event to arrive, so an
        // empty list means nothing was forwarded.
        QTest::qWait(300);
        QVERIFY(target.kinds.isEmpty());
    }

    // The target may recreate the speech object while it handles an event: the voice that raised
    // the event is gone when the handler returns.
    void targetMayRecreateTheObject() {
        EventRecorder target;
        struct Recreator : QObject {
            ETextToSpeech* tts = nullptr;
            bool event(QEvent* event) override {
                if (event->type() == speech::SpeechEvent::kType) {
                    // Recreate runs while the old voice's event is still being delivered.
                    tts->Recreate();
                    return true;
                }
                return QObject::event(event);
            }
        } recreator;
        recreator.tts = tts.get();
        QVERIFY(tts->Speak(3, "", 0, &recreator));
        service->voice()->emitEvent(SpeechEventKind::StreamEnd);
        // There are two voices: the one from init and the one Recreate made inside the handler.
        QCOMPARE(service->voicesCreated(), 2);
        QVERIFY(tts->Speak(0, "text", 0, &target));
        // The new voice forwards to the target given after the recreation.
        service->voice()->emitEvent(SpeechEventKind::StreamStart);
        QCOMPARE(target.kinds, Kinds{SpeechEventKind::StreamStart});
    }

    void destroyedTargetIsSkipped() {
        auto target = std::make_unique<EventRecorder>();
        QVERIFY(tts->Speak(0, "text", 0, target.get()));
        // The target is freed while still stored; the event below must not reach it.
        target.reset();
        service->voice()->emitEvent(SpeechEventKind::StreamEnd);
        EventRecorder next;
        QVERIFY(tts->Speak(3, "", 0, &next));
        service->voice()->emitEvent(SpeechEventKind::StreamEnd);
        // The next target is stored and served as usual after the freed one was skipped.
        QCOMPARE(next.kinds, Kinds{SpeechEventKind::StreamEnd});
    }

private:
    // Declared before tts, so even without cleanup the object is destroyed before the service it
    // refers to.
    std::unique_ptr<FakeSpeechService> service;
    std::unique_ptr<ETextToSpeech> tts;
};

// A core application without a GUI: QTRY_COMPARE, qWait and posted events need its event loop.
QTEST_GUILESS_MAIN(TextToSpeechSpeakingTest)
#include "TextToSpeechSpeakingTest.moc"
