// The end of a reading: the speech stream's end makes the window ready again, but only the end of
// the stream the reading under way started.
#include "reading/ReadingEnd.h"
#include "ReadingForm.h"
#include "fakes/FakeSpeechService.h"
#include "reading/Captions.h"
#include "speech/TextToSpeech.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// The form with one voice chosen and a text, on the fake service whose speech lasts
// `speakingMilliseconds`, and the watcher of the reading's end.
struct Reading {
    explicit Reading(int speakingMilliseconds) {
        service.addVoice(QStringLiteral("a"), QStringLiteral("Voice A"));
        service.speakingMilliseconds = speakingMilliseconds;
        speech.Create();
        form.助手.appendItem(QStringLiteral("Voice A"));
        form.助手.setSelection(0);
        form.文本.setContent(QStringLiteral("ab"));
    }

    QTemporaryDir folder;
    fakes::FakeSpeechService service;
    speech::ETextToSpeech speech{service};
    testing::ReadingForm form;
    testing::SnapshotDialogs dialogs{form};
    reading::ReadingEndWatcher watcher{form.reading, dialogs};
};

} // namespace

class ReadingEndTest : public QObject {
    Q_OBJECT

private slots:
    void events_data();
    void events();
    void speechThatEndsByItself();
};

// Each script runs its steps in order, with the service's own events held back, and ends in the
// reading state or in the idle state with the given caption:
//   start, stop: the click handlers of 朗读 and 停止;
//   begin, end: the speech stream of the voice starts or ends.
void ReadingEndTest::events_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("reading");
    QTest::addColumn<QString>("caption");

    const QString finished = reading::kFinishedCaption;
    const QString stopped = reading::kStoppedCaption;
    const QString readingCaption = reading::kReadingCaption;
    const auto steps = [](const char* text) {
        return QString::fromLatin1(text).split(QLatin1Char(' '));
    };

    QTest::newRow("ends by itself") << steps("start begin end") << false << finished;
    QTest::newRow("still speaking") << steps("start begin") << true << readingCaption;
    QTest::newRow("an end without a start of this reading")
        << steps("start end") << true << readingCaption;
    QTest::newRow("stopped: the purged stream's end changes nothing")
        << steps("start begin stop end") << false << stopped;
    QTest::newRow("the stopped stream's end after the next start")
        << steps("start begin stop start end") << true << readingCaption;
    QTest::newRow("the next reading ends by itself")
        << steps("start begin stop start end begin end") << false << finished;
    QTest::newRow("a stream that ended while idle does not end the next reading")
        << steps("start begin stop begin start end") << true << readingCaption;
    QTest::newRow("two readings in a row")
        << steps("start begin end start begin end") << false << finished;
    QTest::newRow("the second reading is under way")
        << steps("start begin end start begin") << true << readingCaption;
}

void ReadingEndTest::events() {
    QFETCH(QStringList, steps);
    QFETCH(bool, reading);
    QFETCH(QString, caption);
    Reading fixture(60000);
    auto& [folder, service, speech, form, dialogs, watcher] = fixture;
    const QString savedText = folder.filePath(QStringLiteral("qmt.ini"));

    // The event loop does not run: only the scripted events arrive.
    for (const QString& step : steps) {
        if (step == QLatin1String("start"))
            reading::StartReading(form.reading, speech, dialogs, savedText, &watcher);
        else if (step == QLatin1String("stop"))
            reading::StopReading(form.reading, speech);
        else if (step == QLatin1String("begin"))
            service.voice()->emitEvent(speech::SpeechEventKind::StreamStart);
        else
            service.voice()->emitEvent(speech::SpeechEventKind::StreamEnd);
    }

    QCOMPARE(form.isReading(), reading);
    QCOMPARE(form.isIdle(), !reading);
    QCOMPARE(form.标签1.caption(), caption);
    QVERIFY(dialogs.messages.isEmpty());
}

// The speech service's own events, through the event loop: the window is ready again once the
// text has been spoken, and a content change then shows the ready caption.
void ReadingEndTest::speechThatEndsByItself() {
    Reading fixture(50);
    auto& [folder, service, speech, form, dialogs, watcher] = fixture;

    reading::StartReading(form.reading, speech, dialogs, folder.filePath(QStringLiteral("q.ini")),
                          &watcher);
    QVERIFY(form.isReading());

    QTRY_VERIFY(form.isIdle());
    QCOMPARE(form.标签1.caption(), reading::kFinishedCaption);
    form.文本.setContent(QStringLiteral("abc"));
    QCOMPARE(form.标签1.caption(), reading::kReadyCaption);
}

QTEST_MAIN(ReadingEndTest)
#include "ReadingEndTest.moc"
