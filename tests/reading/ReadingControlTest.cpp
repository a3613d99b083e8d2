// Starting and stopping the reading: the state table, the spoken text and the saved text.
#include "reading/ReadingControl.h"
#include "ReadingForm.h"
#include "fakes/FakeSpeechService.h"
#include "files/SavedText.h"
#include "reading/Captions.h"
#include "reading/ReadingEnd.h"
#include "speech/TextToSpeech.h"
#include "toolkit/IniFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Registering the enum as a Qt metatype lets the data columns hold speech::SpeechError values and
// lets QFETCH read them back.
Q_DECLARE_METATYPE(speech::SpeechError)

namespace {

// Default that storedValue returns when the saved-text key is missing, so a row that never saved
// differs from one that saved an empty value.
const QString kNothing = QStringLiteral("<nothing>");

} // namespace

// Each test builds its own fake speech service, form and dialogs, so only the temporary folder
// made in init carries over between steps.
class ReadingControlTest : public QObject {
    Q_OBJECT

private slots:
    // Qt runs init before every test function and before every data row, so each row starts with a
    // fresh folder holding the saved text "old".
    void init();

    void startReading_data();
    void startReading();
    void stopReading_data();
    void stopReading();
    void speechBreaksOff_data();
    void speechBreaksOff();
    void failureAfterStopChangesNothing();
    void failureReasonsAreDistinct();

private:
    // Reads the saved-text entry back from the row's own file, giving kNothing when the key is
    // absent.
    QString storedValue() const {
        return toolkit::GetProfileStringWhole(files::kSavedTextSection, files::kSavedTextKey,
                                              kNothing, savedTextFile_);
    }

    // Held by pointer so init can replace the folder for each row; the folder it replaces is
    // removed with it.
    std::unique_ptr<QTemporaryDir> dir_;
    QString savedTextFile_;
};

void ReadingControlTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // The saved-text file sits in this subfolder, which is made before SaveText writes to it.
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("encounter")));
    savedTextFile_ = dir_->filePath(QStringLiteral("encounter/qmt.ini"));
    // The stored form is the comma-separated character codes, so the three letters become the
    // three numbers in the comment; rows that must keep the old text expect exactly this value.
    files::SaveText(QStringLiteral("old"), savedTextFile_); // 111,108,100
}

void ReadingControlTest::startReading_data() {
    QTest::addColumn<QString>("content");
    // Descriptions are what the combo box shows; only "Voice A" and "Voice B" map to service
    // tokens "a" and "b".
    QTest::addColumn<QStringList>("voices"); // descriptions; the service knows "Voice A/B"
    QTest::addColumn<int>("selection");      // of 助手
    QTest::addColumn<bool>("speechCreated");
    QTest::addColumn<speech::SpeechError>("speakFailure"); // None: speaking starts
    QTest::addColumn<QString>("message");                  // "" when none
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("captionAtMessage");
    QTest::addColumn<QString>("selectedVoice"); // token id the voice was switched to, "" none
    QTest::addColumn<bool>("reading");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("stored");

    // Shorthands shared by the rows below; old is what init stored, so rows that expect it show
    // the saved text was left alone.
    const QStringList both{QStringLiteral("Voice A"), QStringLiteral("Voice B")};
    const QString stopped = reading::kStoppedCaption;
    const QString old = QStringLiteral("111,108,100");
    const speech::SpeechError none = speech::SpeechError::None;

    // The kept copy stays: an empty start must not overwrite what 清空内容 kept.
    QTest::newRow("empty text") << QString() << both << 0 << true << none
                                << reading::kEmptyTextMessage << reading::kEmptyTextTitle
                                << reading::kEnterTextCaption << QString() << false
                                << reading::kEnterTextCaption << old;
    // With empty text and no voice, the empty-text message wins, so the emptiness check runs
    // before the voice check.
    QTest::newRow("empty text and no voice")
        << QString() << QStringList() << -1 << true << none << reading::kEmptyTextMessage
        << reading::kEmptyTextTitle << reading::kEnterTextCaption << QString() << false
        << reading::kEnterTextCaption << old;
    // The no-voice message has an empty title, and the caption stays at the stopped caption it was
    // set to beforehand.
    QTest::newRow("no voice") << QStringLiteral("ab") << QStringList() << -1 << true << none
                              << reading::kNoVoiceMessage << QString() << stopped << QString()
                              << false << stopped << old;
    // A selection of -1 counts as no voice even when the list has entries.
    QTest::newRow("voices but none chosen")
        << QStringLiteral("ab") << both << -1 << true << none << reading::kNoVoiceMessage
        << QString() << stopped << QString() << false << stopped << old;
    // A lone space counts as text: reading starts with voice "a", and the stored value is its
    // single code, 32.
    QTest::newRow("one space") << QStringLiteral(" ") << both << 0 << true << none << QString()
                               << QString() << QString() << QStringLiteral("a") << true
                               << reading::kReadingCaption << QStringLiteral("32");
    // Selection 1 picks the second entry, so the switch goes to token "b"; the first character is
    // stored as two numbers, 214,208, ahead of 97,13,10,98 for a, CR, LF and b.
    QTest::newRow("second voice") << QStringLiteral("中a\r\nb") << both << 1 << true << none
                                  << QString() << QString() << QString() << QStringLiteral("b")
                                  << true << reading::kReadingCaption
                                  << QStringLiteral("214,208,97,13,10,98");
    // A description with no matching service voice causes no switch, yet reading still starts and
    // the text is saved.
    QTest::newRow("voice the service lacks")
        << QStringLiteral("ab") << QStringList{QStringLiteral("Gone")} << 0 << true << none
        << QString() << QString() << QString() << QString() << true << reading::kReadingCaption
        << QStringLiteral("97,98");
    // Speaking cannot start: the message names the reason, the state stays idle, the text is kept.
    const auto cannotStart = [](speech::SpeechError reason) {
        // The expected message is the fixed prefix, then the reason text, then a full-width full
        // stop.
        return reading::kCannotStartMessage + reading::SpeechFailureReason(reason) +
               QStringLiteral("。");
    };
    const QString notStarted = reading::kNotStartedCaption;
    // Speaking fails only after the voice switch to "a", and the text is already stored, so saving
    // happens before speaking is tried.
    QTest::newRow("no sound server")
        << QStringLiteral("ab") << both << 0 << true << speech::SpeechError::NoSoundServer
        << cannotStart(speech::SpeechError::NoSoundServer) << QString() << notStarted
        << QStringLiteral("a") << false << notStarted << QStringLiteral("97,98");
    QTest::newRow("sound server not answering")
        << QStringLiteral("ab") << both << 0 << true << speech::SpeechError::SoundServerNotAnswering
        << cannotStart(speech::SpeechError::SoundServerNotAnswering) << QString() << notStarted
        << QStringLiteral("a") << false << notStarted << QStringLiteral("97,98");
    // Without Create the failure reason is NotCreated; the text is still stored, but no voice
    // calls are checked in this row.
    QTest::newRow("speech object not created")
        << QStringLiteral("ab") << both << 0 << false << none
        << cannotStart(speech::SpeechError::NotCreated) << QString() << notStarted << QString()
        << false << notStarted << QStringLiteral("97,98");
}

void ReadingControlTest::startReading() {
    QFETCH(QString, content);
    QFETCH(QStringList, voices);
    QFETCH(int, selection);
    QFETCH(bool, speechCreated);
    QFETCH(speech::SpeechError, speakFailure);
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(QString, captionAtMessage);
    QFETCH(QString, selectedVoice);
    QFETCH(bool, reading);
    QFETCH(QString, caption);
    QFETCH(QString, stored);

    fakes::FakeSpeechService service;
    service.addVoice(QStringLiteral("a"), QStringLiteral("Voice A"));
    service.addVoice(QStringLiteral("b"), QStringLiteral("Voice B"));
    // The fake fails Speak only for rows that name a reason, and reports that reason as its error.
    const bool speakFails = speakFailure != speech::SpeechError::None;
    service.speakFails = speakFails;
    service.speakError = speakFailure;
    speech::ETextToSpeech speech(service);
    // Only the "speech object not created" row skips this.
    if (speechCreated)
        speech.Create();

    testing::ReadingForm form;
    // SnapshotDialogs records the form's caption and content at the moment each message is shown,
    // in behind.
    testing::SnapshotDialogs dialogs(form);
    for (const QString& voice : voices)
        form.助手.appendItem(voice);
    form.助手.setSelection(selection);
    form.文本.setContent(content);
    form.标签1.setCaption(reading::kStoppedCaption);
    // Counts setVoice calls made before the call under test, so the check below sees only
    // StartReading's own switches.
    const qsizetype setVoiceCallsBefore = speechCreated ? service.voice()->setVoiceCalls.size() : 0;

    reading::StartReading(form.reading, speech, dialogs, savedTextFile_);

    // An empty message column means StartReading must show no dialog at all.
    if (message.isEmpty()) {
        QVERIFY(dialogs.messages.isEmpty());
    } else {
        using Message = fakes::ScriptedDialogs::Message;
        // Exactly one message with the expected title; behind it, the caption at that moment and
        // the unchanged text.
        QCOMPARE(dialogs.messages, (QList<Message>{Message{message, title}}));
        QCOMPARE(dialogs.behind[0].caption, captionAtMessage);
        QCOMPARE(dialogs.behind[0].content, content);
    }
    if (speechCreated) {
        fakes::FakeVoice& voice = *service.voice();
        // A switch happened if and only if the row names a token, and the last switch is to that
        // token.
        QCOMPARE(voice.setVoiceCalls.size() > setVoiceCallsBefore, !selectedVoice.isEmpty());
        if (!selectedVoice.isEmpty())
            QCOMPARE(voice.setVoiceCalls.last(), selectedVoice);
        // Speak is called once whether it then started or failed, with the content wrapped in the
        // greeting prefix and closing suffix, as plain text.
        if (reading || speakFails) {
            QCOMPARE(voice.speakCalls.size(), size_t(1));
            QCOMPARE(voice.speakCalls[0].text,
                     reading::kGreetingPrefix + content + reading::kClosingSuffix);
            QCOMPARE(voice.speakCalls[0].kind, speech::TextKind::Plain);
        } else {
            QVERIFY(voice.speakCalls.empty());
        }
    }
    // Reading and idle are exclusive; the text is never changed, and the stored value shows
    // whether saving happened.
    QCOMPARE(form.isReading(), reading);
    QCOMPARE(form.isIdle(), !reading);
    QCOMPARE(form.标签1.caption(), caption);
    QCOMPARE(form.文本.content(), content);
    QCOMPARE(storedValue(), stored);
}

// Runs the stop both after a successful start and with nothing being spoken.
void ReadingControlTest::stopReading_data() {
    QTest::addColumn<bool>("startFirst");
    QTest::newRow("while reading") << true;
    QTest::newRow("when idle") << false;
}

void ReadingControlTest::stopReading() {
    QFETCH(bool, startFirst);
    fakes::FakeSpeechService service;
    service.addVoice(QStringLiteral("a"), QStringLiteral("Voice A"));
    speech::ETextToSpeech speech(service);
    speech.Create();
    testing::ReadingForm form;
    testing::SnapshotDialogs dialogs(form);
    form.助手.appendItem(QStringLiteral("Voice A"));
    form.助手.setSelection(0);
    form.文本.setContent(QStringLiteral("ab"));
    if (startFirst) {
        reading::StartReading(form.reading, speech, dialogs, savedTextFile_);
        QVERIFY(service.voice()->isSpeaking());
    }

    reading::StopReading(form.reading, speech);

    // Stop reaches the voice exactly once in both rows, so StopReading stops the service even when
    // idle.
    QCOMPARE(service.voice()->stopCalls, 1);
    QVERIFY(!service.voice()->isSpeaking());
    QVERIFY(form.isIdle());
    QCOMPARE(form.标签1.caption(), reading::kStoppedCaption);
    QVERIFY(dialogs.messages.isEmpty());
}

namespace {} // namespace

void ReadingControlTest::speechBreaksOff_data() {
    QTest::addColumn<speech::SpeechError>("reason");
    QTest::newRow("server lost") << speech::SpeechError::SoundServerLost;
    QTest::newRow("server stopped answering") << speech::SpeechError::SoundServerNotAnswering;
}

// Speech that breaks off mid-text: one message naming the reason, behind it the idle state with the
// caption "朗读已中断！"; the text was kept when reading started.
void ReadingControlTest::speechBreaksOff() {
    QFETCH(speech::SpeechError, reason);
    fakes::FakeSpeechService service;
    service.addVoice(QStringLiteral("a"), QStringLiteral("Voice A"));
    // The fake breaks off 60 ms into speaking with the row's reason.
    service.speakingMilliseconds = 60;
    service.speechBreaksOff = reason;
    speech::ETextToSpeech speech(service);
    speech.Create();
    testing::ReadingForm form;
    testing::SnapshotDialogs dialogs(form);
    // The watcher receives the break and shows the message through the same dialogs; it is handed
    // to StartReading as its last argument.
    reading::ReadingEndWatcher target(form.reading, dialogs);
    form.助手.appendItem(QStringLiteral("Voice A"));
    form.助手.setSelection(0);
    form.文本.setContent(QStringLiteral("ab"));

    reading::StartReading(form.reading, speech, dialogs, savedTextFile_, &target);
    QVERIFY(form.isReading());
    // QTRY spins the event loop, since the break arrives only after the 60 ms of speaking.
    QTRY_COMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].text, reading::kBrokenOffMessage +
                                           reading::SpeechFailureReason(reason) +
                                           QStringLiteral("。"));
    QCOMPARE(dialogs.behind[0].caption, reading::kBrokenOffCaption);
    QVERIFY(form.isIdle());
    // The text was saved when reading started, before the break.
    QCOMPARE(storedValue(), QStringLiteral("97,98"));
}

// A failure that arrives after the user stopped the reading is not news to anyone.
void ReadingControlTest::failureAfterStopChangesNothing() {
    // A stopped caption marks a reading the user already stopped, so SpeechFailed shows nothing
    // and leaves form and caption as they were.
    testing::ReadingForm form;
    fakes::ScriptedDialogs dialogs;
    form.标签1.setCaption(reading::kStoppedCaption);
    reading::SpeechFailed(form.reading, dialogs, speech::SpeechError::SoundServerLost);
    QVERIFY(dialogs.messages.isEmpty());
    QVERIFY(form.isIdle());
    QCOMPARE(form.标签1.caption(), reading::kStoppedCaption);
}

// Each reason the user may meet reads differently, in Chinese.
void ReadingControlTest::failureReasonsAreDistinct() {
    using speech::SpeechError;
    // Each text is checked against all earlier ones before being added, so any two equal reasons
    // fail on the second.
    QStringList texts;
    for (SpeechError reason :
         {SpeechError::NotCreated, SpeechError::NoSuchVoice, SpeechError::UnreadableTextFile,
          SpeechError::NoSoundServer, SpeechError::SoundServerNotAnswering,
          SpeechError::SoundServerLost, SpeechError::FileNotWritable}) {
        const QString text = reading::SpeechFailureReason(reason);
        QVERIFY2(!texts.contains(text), qPrintable(text));
        texts.append(text);
    }
    // Indices 3 to 5 are the three sound-server reasons by list order; each must contain the same
    // phrase.
    for (const QString& text : {texts[3], texts[4], texts[5]})
        QVERIFY2(text.contains(QStringLiteral("声音服务器")), qPrintable(text));
}

// Generates main with a Qt application object, whose event loop QTRY_COMPARE needs to see the
// delayed break-off.
QTEST_MAIN(ReadingControlTest)
#include "ReadingControlTest.moc"
