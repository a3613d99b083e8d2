// Sound export: 导出 ("导出声音文件") renders the content of 文本 into a sound file the user names,
// instead of reading it aloud.
//
// While it renders, a modal progress window shows how much of the text is done and keeps the
// program painted; its Cancel stops the rendering, and a cancelled or failed rendering leaves no
// file behind (an earlier file of that name stays as it was).
#pragma once

#include <QString>

class QWidget;

namespace speech {
class ETextToSpeech;
}
namespace toolkit {
class CommonDlg;
class Dialogs;
class EditBox;
} // namespace toolkit

namespace files {

inline const QString kSoundExportQuestion =
    QStringLiteral("如果朗读的文字较多，可能会造成程序因生成文件较大而产生假死的正常现象，"
                   "所以将需要更长生成的时间，是否继续？");
inline const QString kSoundExportTitle = QStringLiteral("Lirvane提示您：");
// The progress window's title, and its text before the file's name.
inline const QString kSoundProgressTitle = QStringLiteral("导出声音文件");
inline const QString kSoundProgressText = QStringLiteral("正在生成声音文件：");

// The form's save dialog 声音: the wave files first, then the other formats the extension picks.
void FormSoundDialog(toolkit::CommonDlg& 声音);

// Click of 导出: asks kSoundExportQuestion (No ends here), runs 声音 (Cancel ends here), then
// renders the content of 文本 with SpeakToWaveFile (mode 0) into the confirmed file, showing the
// progress window over `window`. The voice and rate are those the speech object holds. A
// rendering that fails (not one the user cancelled) is explained in a message box.
void ExportSound(const toolkit::EditBox& 文本, toolkit::CommonDlg& 声音, toolkit::Dialogs& dialogs,
                 speech::ETextToSpeech& speech, QWidget* window);

} // namespace files
