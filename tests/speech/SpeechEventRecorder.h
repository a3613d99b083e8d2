// An event target for the speech object in tests: records the speech events it receives, their
// reasons, and when each came.
#pragma once

#include "speech/TextToSpeech.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>

namespace testing {

class SpeechEventRecorder : public QObject {
public:
    SpeechEventRecorder() { clock.start(); }
    QList<speech::SpeechEventKind> kinds;
    QList<speech::SpeechError> reasons;
    QList<qint64> at; // milliseconds since the recorder was made
    QElapsedTimer clock;

protected:
    bool event(QEvent* event) override {
        if (event->type() == speech::SpeechEvent::kType) {
            const auto* speechEvent = static_cast<speech::SpeechEvent*>(event);
            kinds.append(speechEvent->kind());
            reasons.append(speechEvent->reason());
            at.append(clock.elapsed());
            return true;
        }
        return QObject::event(event);
    }
};

} // namespace testing
