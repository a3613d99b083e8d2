// Starting and stopping the reading aloud of the text box.
#include "reading/ReadingControl.h"

#include "files/SavedText.h"
#include "reading/Captions.h"
#include "reading/ReadingEnd.h"
#include "speech/TextToSpeech.h"
#include "toolkit/Components.h"
#include "toolkit/Dialogs.h"

namespace reading {

namespace {

enum class Begun { Speaking, NoVoice, Failed };

void EnterIdleState(const ReadingControls& controls, const QString& caption) {
    controls.标签1.setCaption(caption);
    controls.朗读.setEnabled(true);
    controls.停止.setEnabled(false);
}

// Selects the chosen voice, starts speaking and enters the reading state, unless no voice is
// chosen or speaking cannot start.
Begun BeginSpeaking(const ReadingControls& controls, speech::ETextToSpeech& speech,
                    ReadingEndWatcher* endWatcher) {
    const int index = controls.助手.selection();
    if (index == -1)
        return Begun::NoVoice;
    speech.SelectVoice(controls.助手.itemTextAt(index));
    if (endWatcher)
        endWatcher->ReadingStarted();
    if (!speech.Speak(0, kGreetingPrefix + controls.文本.content() + kClosingSuffix, 0,
                      endWatcher)) {
        EnterIdleState(controls, kNotStartedCaption);
        return Begun::Failed;
    }
    controls.标签1.setCaption(kReadingCaption);
    controls.停止.setEnabled(true);
    controls.朗读.setEnabled(false);
    return Begun::Speaking;
}

} // namespace

QString SpeechFailureReason(speech::SpeechError reason) {
    using speech::SpeechError;
    switch (reason) {
    case SpeechError::NoSoundServer:
        return QStringLiteral("没有正在运行的声音服务器（PulseAudio 或 PipeWire）");
    case SpeechError::SoundServerNotAnswering:
        return QStringLiteral("声音服务器没有响应");
    case SpeechError::SoundServerLost:
        return QStringLiteral("与声音服务器的连接已断开");
    case SpeechError::NotCreated:
        return QStringLiteral("语音引擎 espeak-ng 无法启动");
    case SpeechError::NoSuchVoice:
        return QStringLiteral("找不到所选的朗读助手");
    case SpeechError::UnreadableTextFile:
        return QStringLiteral("无法读取文本文件");
    case SpeechError::FileNotWritable:
        return QStringLiteral("无法写入声音文件");
    case SpeechError::InvalidArgument:
    case SpeechError::None:
        break;
    }
    return QStringLiteral("语音服务拒绝了朗读请求");
}

void StartReading(const ReadingControls& controls, speech::ETextToSpeech& speech,
                  toolkit::Dialogs& dialogs, const QString& savedTextFile,
                  ReadingEndWatcher* endWatcher) {
    if (controls.文本.content().isEmpty()) {
        // Setting the content runs the status rules before the message shows. The kept copy
        // stays as it is: it may be all that is left of a text the user just cleared.
        controls.文本.setContent(QString());
        dialogs.message(kEmptyTextMessage, kEmptyTextTitle);
        return;
    }
    switch (BeginSpeaking(controls, speech, endWatcher)) {
    case Begun::NoVoice:
        dialogs.message(kNoVoiceMessage);
        return;
    case Begun::Failed:
        // The text is kept before the message waits for the user.
        files::SaveText(controls.文本.content(), savedTextFile);
        dialogs.message(kCannotStartMessage + SpeechFailureReason(speech.LastError()) +
                        QStringLiteral("。"));
        return;
    case Begun::Speaking:
        break;
    }
    files::SaveText(controls.文本.content(), savedTextFile);
}

void SpeechFailed(const ReadingControls& controls, toolkit::Dialogs& dialogs,
                  speech::SpeechError reason) {
    const bool reading = !controls.朗读.isEnabled() && controls.停止.isEnabled();
    if (!reading)
        return;
    EnterIdleState(controls, kBrokenOffCaption);
    dialogs.message(kBrokenOffMessage + SpeechFailureReason(reason) + QStringLiteral("。"));
}

void StopReading(const ReadingControls& controls, speech::ETextToSpeech& speech) {
    speech.Stop();
    EnterIdleState(controls, kStoppedCaption);
}

} // namespace reading
