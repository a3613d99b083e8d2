// The end of a reading.
#include "reading/ReadingEnd.h"

#include "reading/Captions.h"
#include "speech/SpeechService.h"
#include "speech/TextToSpeech.h"
#include "toolkit/Components.h"

namespace reading {

void FinishReading(const ReadingControls& controls) {
    controls.标签1.setCaption(kFinishedCaption);
    controls.朗读.setEnabled(true);
    controls.停止.setEnabled(false);
}

ReadingEndWatcher::ReadingEndWatcher(const ReadingControls& controls, toolkit::Dialogs& dialogs,
                                     QObject* parent)
    : QObject(parent), controls_(controls), dialogs_(dialogs) {}

void ReadingEndWatcher::ReadingStarted() {
    // A StreamStart seen before this reading is forgotten, so the late StreamEnd of a stopped
    // stream cannot finish the new reading.
    streamStarted_ = false;
}

bool ReadingEndWatcher::isReading() const {
    // Reading means 朗读 disabled and 停止 enabled; other flag combinations count as idle.
    return !controls_.朗读.isEnabled() && controls_.停止.isEnabled();
}

bool ReadingEndWatcher::event(QEvent* event) {
    if (event->type() != speech::SpeechEvent::kType)
        return QObject::event(event);
    const auto& speechEvent = static_cast<const speech::SpeechEvent&>(*event);
    using speech::SpeechEventKind;
    const SpeechEventKind kind = speechEvent.kind();
    // Failures are passed on in any state; SpeechFailed itself ignores them once reading has
    // stopped.
    if (kind == SpeechEventKind::SpeechFailed) {
        streamStarted_ = false;
        SpeechFailed(controls_, dialogs_, speechEvent.reason());
    } else if (!isReading()) {
        streamStarted_ = false;
    } else if (kind == SpeechEventKind::StreamStart) {
        streamStarted_ = true;
    } else if (kind == SpeechEventKind::StreamEnd && streamStarted_) {
        streamStarted_ = false;
        FinishReading(controls_);
    }
    // Every speech event counts as handled, including kinds that none of the branches above test.
    return true;
}

} // namespace reading
