// Sound export against the fake speech service: the confirmation, the save dialog, and what the
// speech object is asked to render.
#include "files/SoundExport.h"
#include "fakes/FakeSpeechService.h"
#include "fakes/ScriptedDialogs.h"
#include "speech/TextToSpeech.h"
#include "toolkit/CommonDlg.h"
#include "toolkit/Components.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using fakes::FakeSpeechService;
using fakes::FakeVoice;

// Every test function gets a new fake service and a speech object built over it. Create in init
// makes the voice, so service->voice() is non-null in each test. cleanup resets tts before
// service, the reverse of their creation.
class SoundExportTest : public QObject {
    Q_OBJECT

private slots:
    // The dialogs are reset to their defaults, which answer Yes and give Cancel to every file
    // dialog. Clearing fileName stops a path chosen in an earlier test from becoming the dialog's
    // starting path.
    void init() {
        service = std::make_unique<FakeSpeechService>();
        tts = std::make_unique<speech::ETextToSpeech>(*service);
        tts->Create();
        dialogs = fakes::ScriptedDialogs();
        声音.fileName.clear();
        files::FormSoundDialog(声音);
        文本.setContent(QStringLiteral("正文 text"));
    }

    // No in the confirmation box, or Cancel in the save dialog: nothing is rendered.
    void stopsBeforeRendering_data() {
        QTest::addColumn<bool>("yes");
        // This is the number of file dialogs expected: No stops before the save dialog is asked
        // for.
        QTest::addColumn<int>("fileDialogs");
        QTest::newRow("No") << false << 0;
        QTest::newRow("Cancel in the save dialog") << true << 1;
    }
    void stopsBeforeRendering() {
        QFETCH(bool, yes);
        QFETCH(int, fileDialogs);
        dialogs.answerYes = yes;
        files::ExportSound(文本, 声音, dialogs, *tts, &window);
        QCOMPARE(dialogs.questions.size(), 1);
        QCOMPARE(dialogs.questions[0].text, files::kSoundExportQuestion);
        QCOMPARE(dialogs.questions[0].title, QString("Lirvane提示您："));
        QCOMPARE(dialogs.fileRequests.size(), fileDialogs);
        QVERIFY(service->voice()->renderCalls.empty());
        QVERIFY(dialogs.messages.isEmpty());
    }

    // The content is rendered with mode 0 into the confirmed file, wave files offered first;
    // the next export opens on that path, and Cancel then renders nothing.
    void rendersTheContent() {
        // The first export takes the chosen path. The second gets nothing, which is Cancel.
        const QString chosen = folder.filePath("a.mp3");
        dialogs.fileAnswers = {chosen, std::nullopt};
        files::ExportSound(文本, 声音, dialogs, *tts, &window);
        FakeVoice& voice = *service->voice();
        QCOMPARE(voice.renderCalls.size(), 1u);
        QCOMPARE(voice.renderCalls[0].path, chosen);
        QCOMPARE(voice.renderCalls[0].text, QString("正文 text"));
        QCOMPARE(voice.renderCalls[0].kind, speech::TextKind::Plain);
        // The fake voice writes a wave file even under an .mp3 name. Only the file's existence is
        // checked here.
        QVERIFY(QFileInfo(chosen).isFile());
        QVERIFY(voice.speakCalls.empty());
        QVERIFY(dialogs.messages.isEmpty());

        const toolkit::FileDialogRequest& request = dialogs.fileRequests[0];
        QVERIFY(request.save);
        QCOMPARE(request.title, QString("请选择 Lirvane声音文件 保存目录："));
        QCOMPARE(request.nameFilters.first(), QString("Lirvane声音文件 (*.wav)"));
        // The wave filter comes first and is the one selected.
        QCOMPARE(request.selectedFilter, 0);
        QCOMPARE(request.defaultSuffix, QString("wav"));
        QVERIFY(request.confirmOverwrite);
        QVERIFY(!request.fileMustExist);
        // Each other format must appear in exactly one name filter. The joined list is printed on
        // failure.
        for (const QString pattern : {"*.flac", "*.mp3", "*.ogg", "*.opus", "*.rf64"}) {
            QVERIFY2(request.nameFilters.filter(pattern).size() == 1,
                     qPrintable(request.nameFilters.join(" | ")));
        }

        // The second export is cancelled. Its dialog must open on the path chosen before, and no
        // second rendering may happen.
        files::ExportSound(文本, 声音, dialogs, *tts, &window);
        QCOMPARE(dialogs.fileRequests[1].fileName, chosen);
        QCOMPARE(voice.renderCalls.size(), 1u);
    }

    // A rendering that fails is explained and leaves no file; the voice speaks aloud afterwards.
    void failureIsExplained_data() {
        QTest::addColumn<QString>("failure");
        // With no failure switch set, the failure comes from the path itself, which lies in a
        // folder "/gone".
        QTest::newRow("folder missing") << "";
        QTest::newRow("file cannot be created") << "fileCannotBeCreated";
        QTest::newRow("disk full") << "fileIncomplete";
        QTest::newRow("engine fails") << "speakFails";
    }
    void failureIsExplained() {
        QFETCH(QString, failure);
        // Only the row's own switch is set. The fake reads these switches at each call.
        service->fileCannotBeCreated = failure == "fileCannotBeCreated";
        service->fileIncomplete = failure == "fileIncomplete";
        service->speakFails = failure == "speakFails";
        const QString path = failure.isEmpty() ? "/gone/a.wav" : folder.filePath("a.wav");
        dialogs.fileAnswers = {path};
        files::ExportSound(文本, 声音, dialogs, *tts, &window);
        QCOMPARE(dialogs.messages.size(), 1);
        // Only the start of the message, which quotes the path, is checked.
        QVERIFY2(dialogs.messages[0].text.startsWith("无法生成声音文件“" + path + "”"),
                 qPrintable(dialogs.messages[0].text));
        QCOMPARE(dialogs.messages[0].title, files::kSoundExportTitle);
        // No file may remain, even when the rendering failed after it began writing.
        QVERIFY(!QFileInfo::exists(path));
        // speakFails is switched back off, so the Speak call shows that the voice still works
        // after a failed rendering.
        service->speakFails = false;
        QVERIFY(tts->Speak(0, "aloud"));
    }

    void cleanup() {
        tts.reset();
        service.reset();
    }

private:
    std::unique_ptr<FakeSpeechService> service;
    std::unique_ptr<speech::ETextToSpeech> tts;
    fakes::ScriptedDialogs dialogs;
    QWidget window;
    toolkit::EditBox 文本;
    toolkit::CommonDlg 声音;
    // The fake writes real files, so they go into a temporary folder.
    QTemporaryDir folder; // the fake writes the files it renders
};

QTEST_MAIN(SoundExportTest)
#include "SoundExportTest.moc"
