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

// Selects the chosen voice, starts speaking and enters the reading state. False when no voice is
// chosen.
bool BeginSpeaking(const ReadingControls& controls, speech::ETextToSpeech& speech,
                   ReadingEndWatcher* endWatcher) {
    const int index = controls.助手.selection();
    if (index == -1)
        return false;
    speech.SelectVoice(controls.助手.itemTextAt(index));
    if (endWatcher)
        endWatcher->ReadingStarted();
    speech.Speak(0, kGreetingPrefix + controls.文本.content() + kClosingSuffix, 0, endWatcher);
    controls.标签1.setCaption(kReadingCaption);
    controls.停止.setEnabled(true);
    controls.朗读.setEnabled(false);
    return true;
}

} // namespace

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
    if (!BeginSpeaking(controls, speech, endWatcher)) {
        dialogs.message(kNoVoiceMessage);
        return;
    }
    files::SaveText(controls.文本.content(), savedTextFile);
}

void StopReading(const ReadingControls& controls, speech::ETextToSpeech& speech) {
    speech.Stop();
    controls.标签1.setCaption(kStoppedCaption);
    controls.朗读.setEnabled(true);
    controls.停止.setEnabled(false);
}

} // namespace reading
