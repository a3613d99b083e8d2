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

ReadingEndWatcher::ReadingEndWatcher(const ReadingControls& controls, QObject* parent)
    : QObject(parent), controls_(controls) {}

void ReadingEndWatcher::ReadingStarted() {
    streamStarted_ = false;
}

bool ReadingEndWatcher::isReading() const {
    return !controls_.朗读.isEnabled() && controls_.停止.isEnabled();
}

bool ReadingEndWatcher::event(QEvent* event) {
    if (event->type() != speech::SpeechEvent::kType)
        return QObject::event(event);
    const int id = static_cast<speech::SpeechEvent*>(event)->eventId();
    if (!isReading()) {
        streamStarted_ = false;
    } else if (id == speech::kStreamStart) {
        streamStarted_ = true;
    } else if (id == speech::kStreamEnd && streamStarted_) {
        streamStarted_ = false;
        FinishReading(controls_);
    }
    return true;
}

} // namespace reading
