// Window-level commands: opacity and waiting while events keep flowing.
#pragma once

class QWidget;

namespace toolkit {

// Applies opacity level 0 (invisible) .. 255 (opaque) to a top-level window; a level outside
// 0..255 is applied as 255. The change reaches the window system at once, also when no input or
// repaint follows. Without a compositor the window system ignores it; call it only where
// WindowSystemSetsOpacity() holds (elsewhere Qt warns at every call).
void SetOpacity(QWidget* window, int level);

// Whether the window system takes a window's opacity: true on X11, false on Wayland and on the
// headless platforms, which have no such thing.
bool WindowSystemSetsOpacity();

// Waits `milliseconds` while the program keeps handling its events (timers, clicks, repaints).
// Returns at once for 0 or a negative value, handling nothing. It does not spin the processor.
// A handler that waits again inside the wait delays the outer return until its own wait is over;
// quitting the application ends every wait at once.
void Delay(int milliseconds);

} // namespace toolkit
