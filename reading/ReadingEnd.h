// The end of a reading: when the speech of the reading under way ends by itself or breaks off, the
// window is ready for the next one.
#pragma once

#include "reading/ReadingControl.h"

#include <QObject>

namespace reading {

// Back to the idle state with the caption "朗读完毕！": 朗读 enabled, 停止 disabled.
void FinishReading(const ReadingControls& controls);

// The speech object's event target during readings (StartReading passes it to Speak). The end of
// the speech stream that started after the last ReadingStarted finishes the reading, if the
// reading is still under way: a stream that the user stopped ends in the idle state, and the end
// of a stopped stream that arrives after the next start belongs to no stream this reading began.
// The failure event goes to SpeechFailed, which shows its reason in `dialogs`.
class ReadingEndWatcher : public QObject {
public:
    ReadingEndWatcher(const ReadingControls& controls, toolkit::Dialogs& dialogs,
                      QObject* parent = nullptr);

    // A reading starts: only a stream that starts from now on can finish it.
    void ReadingStarted();

protected:
    bool event(QEvent* event) override;

private:
    bool isReading() const;

    ReadingControls controls_;
    toolkit::Dialogs& dialogs_;
    bool streamStarted_ = false;
};

} // namespace reading
