// The speech object's speaking commands against the fake speech service: commands on an empty
// object, the speak modes, waiting, the rate, rendering into a wave file and event forwarding.
#include "fakes/FakeSpeechService.h"
#include "speech/TextToSpeech.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <functional>

using fakes::FakeSpeechService;
using fakes::FakeVoice;
using speech::ETextToSpeech;
using Command = std::function<bool(ETextToSpeech&)>;
using Scenario = std::function<bool(FakeSpeechService&, ETextToSpeech&)>;

Q_DECLARE_METATYPE(Command)
// A command on the speech object after the fake service was set up.
Q_DECLARE_METATYPE(Scenario)
Q_DECLARE_METATYPE(speech::SpeechError)

namespace {

quint16 Chinese() {
    return 0x0804;
}

using speech::SpeechError;

// The fake writes the wave files it renders: they go into a folder of this test's own.
QString WaveFile(const QString& name) {
    static const QTemporaryDir folder;
    return folder.filePath(name);
}
QString OutFile() {
    return WaveFile(QStringLiteral("out.wav"));
}
QString FullDiskFile() {
    return WaveFile(QStringLiteral("disk.wav"));
}

// Records the ids of the speech events it receives, and their reasons.
class EventRecorder : public QObject {
public:
    QList<int> ids;
    QList<SpeechError> reasons;

protected:
    bool event(QEvent* event) override {
        if (event->type() == speech::SpeechEvent::kType) {
            const auto* speechEvent = static_cast<speech::SpeechEvent*>(event);
            ids.append(speechEvent->eventId());
            reasons.append(speechEvent->reason());
            return true;
        }
        return QObject::event(event);
    }
};

} // namespace

class TextToSpeechSpeakingTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        service = std::make_unique<FakeSpeechService>();
        service->addVoice("zh", "Chinese");
        tts = std::make_unique<ETextToSpeech>(*service, Chinese);
        tts->Create();
        QVERIFY(tts->IsCreated());
    }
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
            service->createVoiceFails = true;
            empty.Create();
        } else if (state == "destroyed") {
            empty.Create();
            empty.Destroy();
        }
        tts.reset();
        QVERIFY(!empty.IsCreated());
        QVERIFY(!command(empty));
        QCOMPARE(service->voice(), nullptr);
    }

    void speakModes_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("flags"); // -1: the voice is not asked to speak
        QTest::newRow("0 text") << 0 << true << int(speech::kSpeakAsync);
        QTest::newRow("1 file name")
            << 1 << true << int(speech::kSpeakAsync | speech::kSpeakIsFilename);
        QTest::newRow("2 markup") << 2 << true << int(speech::kSpeakAsync | speech::kSpeakIsXml);
        QTest::newRow("3 nothing") << 3 << true << -1;
        QTest::newRow("4 rejected") << 4 << false << -1;
        QTest::newRow("-1 rejected") << -1 << false << -1;
    }
    void speakModes() {
        QFETCH(int, mode);
        QFETCH(bool, result);
        QFETCH(int, flags);
        QCOMPARE(tts->Speak(mode, "你好 hello"), result);
        FakeVoice& voice = *service->voice();
        if (flags < 0) {
            QCOMPARE(voice.speakCalls.size(), 0u);
            return;
        }
        QCOMPARE(voice.speakCalls.size(), 1u);
        QCOMPARE(voice.speakCalls[0].text, std::optional<QString>("你好 hello"));
        QCOMPARE(voice.speakCalls[0].flags, unsigned(flags));
        QCOMPARE(voice.speakCalls[0].output, QString("speakers"));
        QVERIFY(voice.waitCalls.empty());
    }

    void speakEmptyTextIsStillAText() {
        QVERIFY(tts->Speak(0, ""));
        QCOMPARE(service->voice()->speakCalls.at(0).text, std::optional<QString>(""));
    }

    void speakReportsTheServiceFailure() {
        service->speakFails = true;
        QVERIFY(!tts->Speak(0, "text"));
        QVERIFY(tts->Speak(3, "text"));
    }

    // Each failing command leaves its reason; the next command that succeeds clears it.
    void lastErrorNamesTheReason_data() {
        QTest::addColumn<Scenario>("scenario");
        QTest::addColumn<SpeechError>("reason");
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
        QTest::newRow("speak mode out of range")
            << Scenario(
                   [](FakeSpeechService&, ETextToSpeech& object) { return object.Speak(4, "t"); })
            << SpeechError::InvalidArgument;
        QTest::newRow("unknown voice") << Scenario([](FakeSpeechService&, ETextToSpeech& object) {
            return object.SelectVoice("Klingon");
        }) << SpeechError::NoSuchVoice;
        QTest::newRow("voice the service refuses")
            << Scenario([](FakeSpeechService& fake, ETextToSpeech& object) {
                   fake.setVoiceFails = true;
                   return object.SelectVoice("Chinese");
               })
            << SpeechError::NoSuchVoice;
        QTest::newRow("rate out of range")
            << Scenario(
                   [](FakeSpeechService&, ETextToSpeech& object) { return object.SetRate(11); })
            << SpeechError::InvalidArgument;
        QTest::newRow("wave file cannot be created")
            << Scenario([](FakeSpeechService& fake, ETextToSpeech& object) {
                   fake.bindFails = true;
                   return object.SpeakToWaveFile(0, "t", "/no/such/folder/out.wav");
               })
            << SpeechError::FileNotWritable;
        QTest::newRow("wave file not written to its end")
            << Scenario([](FakeSpeechService& fake, ETextToSpeech& object) {
                   fake.waveFileIncomplete = true;
                   return object.SpeakToWaveFile(0, "t", FullDiskFile());
               })
            << SpeechError::FileNotWritable;
        QTest::newRow("object destroyed")
            << Scenario([](FakeSpeechService&, ETextToSpeech& object) {
                   object.Destroy();
                   return object.Speak(0, "t");
               })
            << SpeechError::NotCreated;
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
        QCOMPARE(scenario(*service, *tts), reason == SpeechError::None);
        QCOMPARE(tts->LastError(), reason);
    }

    // Speech accepted that breaks off later is reported to the event target with its reason, in
    // place of the stream end; the Speak itself succeeded.
    void breakOffReachesTheTargetWithItsReason() {
        service->speakingMilliseconds = 50;
        service->speechBreaksOff = SpeechError::SoundServerLost;
        EventRecorder target;
        QVERIFY(tts->Speak(0, "text", 0, &target));
        QCOMPARE(tts->LastError(), SpeechError::None);
        QTRY_COMPARE(target.ids, (QList<int>{speech::kStreamStart, speech::kSpeechFailed}));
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
        if (mode == 3) {
            QVERIFY(tts->Speak(0, "already under way"));
        }
        QVERIFY(tts->Speak(mode, "text", wait));
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(service->voice()->waitCalls, waitCalls);
        QVERIFY2(elapsed >= atLeastMs, qPrintable(QString::number(elapsed)));
        QCOMPARE(service->voice()->isSpeaking(), stillSpeaking);
    }

    void stopPurges() {
        QVERIFY(tts->Stop());
        service->speakingMilliseconds = 5000;
        QVERIFY(tts->Speak(0, "long text"));
        QVERIFY(tts->Stop());
        FakeVoice& voice = *service->voice();
        QCOMPARE(voice.purgeCount(), 2);
        QCOMPARE(voice.speakCalls.back().text, std::nullopt);
        QCOMPARE(voice.speakCalls.back().flags, unsigned(speech::kSpeakPurgeBeforeSpeak));
        QVERIFY(!voice.isSpeaking());
        service->speakFails = true;
        QVERIFY(!tts->Stop());
    }

    void setRate_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("rateAfter");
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
        QVERIFY(tts->SetRate(3));
        QCOMPARE(tts->SetRate(rate), result);
        QCOMPARE(service->voice()->rate(), rateAfter);
        QCOMPARE(service->voice()->rateCalls.size(), result ? 2u : 1u);
    }

    void setRateReportsTheServiceFailure() {
        service->setRateFails = true;
        QVERIFY(!tts->SetRate(2));
    }

    // The file is bound in the current output's format, spoken to synchronously, and the voice
    // speaks to the sound server again afterwards.
    void speakToWaveFile_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("flags"); // -1: nothing spoken
        QTest::newRow("0 text") << 0 << 0;
        QTest::newRow("1 file name") << 1 << int(speech::kSpeakIsFilename);
        QTest::newRow("2 markup") << 2 << int(speech::kSpeakIsXml);
        QTest::newRow("3 creates the file only") << 3 << -1;
    }
    void speakToWaveFile() {
        QFETCH(int, mode);
        QFETCH(int, flags);
        QVERIFY(tts->SpeakToWaveFile(mode, "正文", OutFile()));
        FakeVoice& voice = *service->voice();
        QCOMPARE(voice.waveBinds.size(), 1u);
        QCOMPARE(voice.waveBinds[0].path, OutFile());
        QCOMPARE(voice.waveBinds[0].format, FakeSpeechService::kSpeakerFormat);
        QCOMPARE(voice.setOutputCalls, (std::vector<QString>{OutFile(), "speakers"}));
        QCOMPARE(voice.outputName(), QString("speakers"));
        // Completed once the voice has let go of it, before the result is given.
        QCOMPARE(voice.waveCompletions.size(), 1u);
        QCOMPARE(voice.waveCompletions[0].path, OutFile());
        QCOMPARE(voice.waveCompletions[0].output, QString("speakers"));
        QVERIFY(voice.waitCalls.empty());
        if (flags < 0) {
            QCOMPARE(voice.speakCalls.size(), 0u);
            return;
        }
        QCOMPARE(voice.speakCalls.size(), 1u);
        QCOMPARE(voice.speakCalls[0].text, std::optional<QString>("正文"));
        QCOMPARE(voice.speakCalls[0].flags, unsigned(flags));
        QCOMPARE(voice.speakCalls[0].output, OutFile());

        QVERIFY(tts->Speak(0, "aloud"));
        QCOMPARE(voice.speakCalls.back().output, QString("speakers"));
    }

    // Each failure before the rendering leaves the output alone and speaks nothing.
    void speakToWaveFileFailures_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<std::size_t>("binds");
        QTest::newRow("mode 4") << 4 << "" << std::size_t(0);
        QTest::newRow("mode -1") << -1 << "" << std::size_t(0);
        QTest::newRow("output unreadable") << 0 << "outputUnreadable" << std::size_t(0);
        QTest::newRow("file cannot be bound") << 0 << "bindFails" << std::size_t(1);
        QTest::newRow("output cannot be switched") << 0 << "setOutputFails" << std::size_t(1);
    }
    void speakToWaveFileFailures() {
        QFETCH(int, mode);
        QFETCH(QString, failure);
        QFETCH(std::size_t, binds);
        service->outputUnreadable = failure == "outputUnreadable";
        service->bindFails = failure == "bindFails";
        service->setOutputFails = failure == "setOutputFails";
        QVERIFY(!tts->SpeakToWaveFile(mode, "text", "/no/such/folder/out.wav"));
        FakeVoice& voice = *service->voice();
        QCOMPARE(voice.waveBinds.size(), binds);
        QCOMPARE(voice.outputName(), QString("speakers"));
        QCOMPARE(voice.speakCalls.size(), 0u);
    }

    // A file that could not be written to its end (a full disk) fails the rendering; the voice
    // speaks to the sound server again all the same.
    void incompleteWaveFileFails_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<std::size_t>("spoken");
        QTest::newRow("0 text") << 0 << std::size_t(1);
        QTest::newRow("3 header only") << 3 << std::size_t(0);
    }
    void incompleteWaveFileFails() {
        QFETCH(int, mode);
        QFETCH(std::size_t, spoken);
        service->waveFileIncomplete = true;
        QVERIFY(!tts->SpeakToWaveFile(mode, "正文", FullDiskFile()));
        FakeVoice& voice = *service->voice();
        QCOMPARE(voice.speakCalls.size(), spoken);
        QCOMPARE(voice.setOutputCalls, (std::vector<QString>{FullDiskFile(), "speakers"}));
        QCOMPARE(voice.waveCompletions.size(), 1u);
        QCOMPARE(voice.outputName(), QString("speakers"));

        service->waveFileIncomplete = false;
        QVERIFY(tts->Speak(0, "aloud"));
        QCOMPARE(voice.speakCalls.back().output, QString("speakers"));
        QVERIFY(tts->SpeakToWaveFile(0, "正文", OutFile()));
    }

    // A rendering that fails or is cancelled through its progress gives the file up instead of
    // completing it; the voice speaks to the sound server again all the same.
    void failedRenderingDiscardsTheFile_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("cancelAt"); // progress report that answers false; -1 none
        QTest::addColumn<bool>("result");
        QTest::newRow("rendered") << "" << -1 << true;
        QTest::newRow("speaking fails") << "speakFails" << -1 << false;
        QTest::newRow("cancelled at the start") << "" << 0 << false;
        QTest::newRow("cancelled at the end") << "" << 1 << false;
        QTest::newRow("output cannot be switched") << "setOutputFails" << -1 << false;
    }
    void failedRenderingDiscardsTheFile() {
        QFETCH(QString, failure);
        QFETCH(int, cancelAt);
        QFETCH(bool, result);
        service->speakFails = failure == "speakFails";
        service->setOutputFails = failure == "setOutputFails";
        QList<QPair<qsizetype, qsizetype>> heard;
        const auto progress = [&](qsizetype done, qsizetype total) {
            heard.append({done, total});
            return heard.size() - 1 != cancelAt;
        };
        QCOMPARE(tts->SpeakToWaveFile(0, "正文", OutFile(), progress), result);
        FakeVoice& voice = *service->voice();
        QCOMPARE(voice.waveCompletions.size(), result ? 1u : 0u);
        QCOMPARE(voice.waveDiscards,
                 result ? std::vector<QString>{} : std::vector<QString>{OutFile()});
        QCOMPARE(voice.outputName(), QString("speakers"));
        if (failure.isEmpty()) {
            QCOMPARE(heard.first(), (QPair<qsizetype, qsizetype>{0, 2}));
            QCOMPARE(heard.size(), cancelAt < 0 ? 2 : cancelAt + 1);
        }
    }

    void eventsReachTheTarget() {
        service->speakingMilliseconds = 50;
        EventRecorder target;
        QVERIFY(tts->Speak(0, "text", 0, &target));
        QTRY_COMPARE(target.ids, (QList<int>{speech::kStreamStart, speech::kStreamEnd}));
        // Delivered synchronously, while the voice raises the event.
        service->voice()->emitEvent(7);
        QCOMPARE(target.ids.last(), 7);
    }

    void targetStaysUntilReplaced() {
        EventRecorder first;
        EventRecorder second;
        QVERIFY(tts->Speak(3, "", 0, &first));
        QVERIFY(tts->Speak(3, "", 0, nullptr));
        service->voice()->emitEvent(speech::kStreamEnd);
        QCOMPARE(first.ids, QList<int>{speech::kStreamEnd});
        QVERIFY(tts->Speak(3, "", 0, &second));
        service->voice()->emitEvent(speech::kStreamEnd);
        QCOMPARE(first.ids.size(), 1);
        QCOMPARE(second.ids, QList<int>{speech::kStreamEnd});
    }

    void rejectedModeStoresNoTarget() {
        EventRecorder target;
        QVERIFY(!tts->Speak(4, "text", 0, &target));
        service->voice()->emitEvent(speech::kStreamEnd);
        QVERIFY(target.ids.isEmpty());
    }

    void noEventsAfterRecreate() {
        service->speakingMilliseconds = 50;
        EventRecorder target;
        QVERIFY(tts->Speak(0, "text", 0, &target));
        tts->Recreate();
        QVERIFY(tts->Speak(0, "text"));
        service->voice()->emitEvent(speech::kStreamEnd);
        QTest::qWait(300);
        QVERIFY(target.ids.isEmpty());
    }

    // The target may recreate the speech object while it handles an event: the voice that raised
    // the event is gone when the handler returns.
    void targetMayRecreateTheObject() {
        EventRecorder target;
        struct Recreator : QObject {
            ETextToSpeech* tts = nullptr;
            bool event(QEvent* event) override {
                if (event->type() == speech::SpeechEvent::kType) {
                    tts->Recreate();
                    return true;
                }
                return QObject::event(event);
            }
        } recreator;
        recreator.tts = tts.get();
        QVERIFY(tts->Speak(3, "", 0, &recreator));
        service->voice()->emitEvent(speech::kStreamEnd);
        QCOMPARE(service->voicesCreated(), 2);
        QVERIFY(tts->Speak(0, "text", 0, &target));
        service->voice()->emitEvent(speech::kStreamStart);
        QCOMPARE(target.ids, QList<int>{speech::kStreamStart});
    }

    void destroyedTargetIsSkipped() {
        auto target = std::make_unique<EventRecorder>();
        QVERIFY(tts->Speak(0, "text", 0, target.get()));
        target.reset();
        service->voice()->emitEvent(speech::kStreamEnd);
        EventRecorder next;
        QVERIFY(tts->Speak(3, "", 0, &next));
        service->voice()->emitEvent(speech::kStreamEnd);
        QCOMPARE(next.ids, QList<int>{speech::kStreamEnd});
    }

private:
    std::unique_ptr<FakeSpeechService> service;
    std::unique_ptr<ETextToSpeech> tts;
};

QTEST_GUILESS_MAIN(TextToSpeechSpeakingTest)
#include "TextToSpeechSpeakingTest.moc"
