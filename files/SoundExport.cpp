// Sound export: the confirmation, the save dialog, and the rendering on a thread of its own under
// a modal progress window.
#include "files/SoundExport.h"

#include "speech/TextToSpeech.h"
#include "toolkit/CommonDlg.h"
#include "toolkit/Components.h"
#include "toolkit/Dialogs.h"

#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <thread>

namespace files {
namespace {

const QString kSoundFilter = QStringLiteral(
    "Lirvane声音文件|*.wav|FLAC 无损音频|*.flac|MP3 音频|*.mp3|Ogg Vorbis 音频|*.ogg|"
    "Opus 音频|*.opus|RF64 长音频（WAV 超过 4 GB 时）|*.rf64");

constexpr int kProgressSteps = 1000;
constexpr int kProgressRefreshMilliseconds = 100;

// What the rendering thread tells the window, and what the window tells it.
struct RenderState {
    std::atomic<qsizetype> done{0};
    std::atomic<qsizetype> total{0};
    std::atomic<bool> cancelled{false};
};

// The progress window stays up until the rendering has ended: Cancel, Escape and the title bar's
// close ask the rendering to stop, and it closes once the rendering thread is done, so the main
// window takes no input while the speech object is busy on that thread.
class RenderProgress : public QProgressDialog {
public:
    using QProgressDialog::QProgressDialog;

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        emit canceled();
    }
    void reject() override { emit canceled(); }
};

int ProgressSteps(const RenderState& state) {
    const qsizetype total = state.total.load();
    if (total <= 0)
        return 0;
    return static_cast<int>(std::min<qsizetype>(state.done.load(), total) * kProgressSteps / total);
}

// Renders `text` into `path` on a thread of its own while a modal progress window over `window`
// shows how far it has come. False when the rendering failed or was cancelled (`cancelled` tells
// which).
bool RenderWithProgress(speech::ETextToSpeech& speech, const QString& text, const QString& path,
                        QWidget* window, bool* cancelled) {
    RenderProgress progress(window);
    progress.setWindowTitle(kSoundProgressTitle);
    progress.setLabelText(kSoundProgressText + QDir::toNativeSeparators(path));
    progress.setCancelButtonText(QStringLiteral("取消"));
    progress.setAccessibleName(kSoundProgressTitle);
    progress.setRange(0, kProgressSteps);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(0);
    progress.setWindowModality(Qt::ApplicationModal);

    RenderState state;
    QEventLoop loop;
    // Not hidden on Cancel: the window stays until the rendering has stopped.
    QObject::disconnect(&progress, &QProgressDialog::canceled, &progress, &QProgressDialog::cancel);
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&state, &progress] {
        state.cancelled.store(true);
        progress.setLabelText(QStringLiteral("正在取消……"));
    });
    QTimer refresh;
    QObject::connect(&refresh, &QTimer::timeout, &progress,
                     [&state, &progress] { progress.setValue(ProgressSteps(state)); });

    bool rendered = false;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        rendered = speech.SpeakToWaveFile(0, text, path, [&state](qsizetype done, qsizetype total) {
            state.done.store(done);
            state.total.store(total);
            return !state.cancelled.load();
        });
        finished.store(true);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    progress.show();
    refresh.start(kProgressRefreshMilliseconds);
    // A rendering that ended before the loop starts has nothing left to wait for.
    if (!finished.load())
        loop.exec();
    worker.join();
    refresh.stop();
    *cancelled = state.cancelled.load() && !rendered;
    return rendered;
}

} // namespace

void FormSoundDialog(toolkit::CommonDlg& 声音) {
    声音.kind = toolkit::CommonDlg::Kind::Save;
    声音.title = QStringLiteral("请选择 Lirvane声音文件 保存目录：");
    声音.filter = kSoundFilter;
    声音.initialFilter = 0;
    声音.defaultExtension = QStringLiteral(".wav");
    声音.fileMustExist = true;
    声音.pathMustExist = true;
    声音.promptBeforeOverwriting = true;
    声音.promptToCreate = false;
    声音.keepCurrentDirectory = false;
}

void ExportSound(const toolkit::EditBox& 文本, toolkit::CommonDlg& 声音, toolkit::Dialogs& dialogs,
                 speech::ETextToSpeech& speech, QWidget* window) {
    if (!dialogs.question(kSoundExportQuestion, kSoundExportTitle))
        return;
    if (!声音.Run(dialogs))
        return;
    bool cancelled = false;
    if (RenderWithProgress(speech, 文本.content(), 声音.fileName, window, &cancelled) || cancelled)
        return;
    dialogs.message(
        QStringLiteral("无法生成声音文件“%1”。请检查保存位置是否可以写入、磁盘空间是否足够。")
            .arg(QDir::toNativeSeparators(声音.fileName)),
        kSoundExportTitle);
}

} // namespace files
