// Window-level commands: opacity and waiting while events keep flowing.
#pragma once

class QWidget;

namespace toolkit {

// Applies opacity level 0 (invisible) .. 255 (opaque) to a top-level window; a level outside
// 0..255 is applied as 255. Without a compositor the window system ignores it.
void SetOpacity(QWidget* window, int level);

// Waits `milliseconds` while the program keeps handling its events (timers, clicks, repaints).
// Returns at once for 0 or a negative value, handling nothing. It does not spin the processor.
// A handler that waits again inside the wait delays the outer return until its own wait is over;
// quitting the application ends every wait at once.
void Delay(int milliseconds);

} // namespace toolkit
