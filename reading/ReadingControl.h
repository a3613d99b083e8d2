// Starting and stopping the reading aloud of the text box (the click handlers of 朗读 and 停止).
//
// The reading state has no variable of its own: it is the disabled flags of 朗读 and 停止 and the
// caption of 标签1. Only these two handlers change the two flags.
#pragma once

#include <QString>

namespace toolkit {
class Button;
class ComboBox;
class Dialogs;
class EditBox;
class Label;
} // namespace toolkit

namespace speech {
class ETextToSpeech;
enum class SpeechError;
} // namespace speech

namespace reading {

class ReadingEndWatcher;

// Spoken before and after the text on every reading.
inline const QString kGreetingPrefix =
    QStringLiteral("欢迎使用Lirvane！程序即将开始朗读，请稍候。。");
inline const QString kClosingSuffix = QStringLiteral("。程序朗读完毕！谢谢您的使用！");

inline const QString kEmptyTextMessage = QStringLiteral("请输入需要朗读的内容！");
inline const QString kEmptyTextTitle = QStringLiteral("QMt");
// Shown with the default message title.
inline const QString kNoVoiceMessage = QStringLiteral("请选择朗读助手");
// Followed by the reason (SpeechFailureReason) and "。", with the default message title.
inline const QString kCannotStartMessage = QStringLiteral("无法开始朗读：");
inline const QString kBrokenOffMessage = QStringLiteral("朗读已中断：");

// Why speech failed, in the words the window shows.
QString SpeechFailureReason(speech::SpeechError reason);

// The components the two handlers work on.
struct ReadingControls {
    toolkit::EditBox& 文本;
    toolkit::ComboBox& 助手;
    toolkit::Button& 朗读;
    toolkit::Button& 停止;
    toolkit::Label& 标签1;
};

// Click of 朗读. Asks for text when the box is empty (and keeps the stored text), asks for a voice
// when none is chosen (and stores nothing), otherwise selects the chosen voice, starts speaking
// greeting + text + closing in the background, enters the reading state and stores the text in
// `savedTextFile`. Speech events go to `endWatcher` (when given), which ends the reading state when
// the speech ends by itself and passes the failure event on to SpeechFailed. When speaking cannot
// start, the state stays idle with the caption "朗读未能开始！", the text is stored all the same,
// and a message names the reason.
void StartReading(const ReadingControls& controls, speech::ETextToSpeech& speech,
                  toolkit::Dialogs& dialogs, const QString& savedTextFile,
                  ReadingEndWatcher* endWatcher = nullptr);

// The speech object's failure event (speech that could not start on the sound server or broke off
// midway): while reading, returns to the idle state with the caption "朗读已中断！" and a message
// that names the reason. When reading has already been stopped, nothing happens.
void SpeechFailed(const ReadingControls& controls, toolkit::Dialogs& dialogs,
                  speech::SpeechError reason);

// Click of 停止. Stops the speech and returns to the idle state with the caption "朗读已终止！".
void StopReading(const ReadingControls& controls, speech::ETextToSpeech& speech);

} // namespace reading
