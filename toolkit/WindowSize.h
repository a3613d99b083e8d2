// The outer size of a top-level window: the frame the window manager draws included.
#pragma once

#include <QSize>

class QWidget;

namespace toolkit {

// The window's size with its frame, as the window manager reports it; without a frame (no window
// manager, or one that does not report its frame) the size of the client area.
QSize OuterSize(const QWidget& window);

// Gives the window the outer size `size` by changing its client area by the difference. A change
// of a visible window raises its size-changed event (resizeEvent) before this returns; the same
// size changes nothing and raises no event.
void SetOuterSize(QWidget& window, const QSize& size);

} // namespace toolkit
