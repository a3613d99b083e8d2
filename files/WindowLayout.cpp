// The main window's layout and the panel toggle.
#include "files/WindowLayout.h"

#include "toolkit/Components.h"
#include "toolkit/WindowSize.h"

#include <QWidget>

#include <initializer_list>

namespace files {

namespace {

// Windows up to this outer width keep the voice box and its caption at fixed left positions.
constexpr int kNarrowWidth = 550;

void Place(QWidget& control, int left, int top, int width, int height) {
    const QRect rectangle(left, top, width, height);
    if (control.geometry() != rectangle) {
        control.setGeometry(rectangle);
    }
}

// The client area, read afresh for every control placed.
int W(const QWidget& window) {
    return window.width();
}
int H(const QWidget& window) {
    return window.height();
}

void PlaceTextBox(const LayoutControls& c) {
    if (PanelClosed(c.按钮2)) {
        Place(c.文本, 3, 34, W(c.window) - 6, H(c.window) - 150);
    } else {
        c.按钮2.setCaption(kPanelOpenCaption);
        Place(c.文本, 3, 34, W(c.window) - 91, H(c.window) - 150);
    }
}

void CentreStatusLine(const LayoutControls& c) {
    const int left = (toolkit::OuterSize(c.window).width() - c.标签1.width()) / 2;
    Place(c.标签1, left, c.标签1.y(), c.标签1.width(), c.标签1.height());
}

void PlaceReadingArea(const LayoutControls& c) {
    const QWidget& w = c.window;
    Place(c.助手, W(w) - 275, H(w) - 102, 266, 20);
    Place(c.标签2, W(w) - 372, H(w) - 100, 94, 16);
    Place(c.按钮1, 11, H(w) - 107, 142, 29);
    Place(c.按钮2, W(w) - 75, 2, 66, 30);
}

void PlacePanel(const LayoutControls& c) {
    const std::initializer_list<QWidget*> panel = {&c.按钮3, &c.按钮5, &c.按钮6,  &c.按钮7,
                                                   &c.按钮8, &c.按钮9, &c.分组框1};
    if (PanelClosed(c.按钮2)) {
        for (QWidget* control : panel) {
            control->setVisible(false);
        }
        return;
    }
    c.按钮2.setCaption(kPanelOpenCaption);
    for (QWidget* control : panel) {
        control->setVisible(true);
    }
    const QWidget& w = c.window;
    Place(c.分组框1, W(w) - 83, H(w) - 382, 80, 260);
    Place(c.按钮3, W(w) - 76, H(w) - 363, 66, 25);
    Place(c.按钮5, W(w) - 76, H(w) - 323, 66, 25);
    Place(c.按钮7, W(w) - 76, H(w) - 283, 66, 25);
    Place(c.按钮6, W(w) - 76, H(w) - 243, 66, 25);
    Place(c.按钮9, W(w) - 76, H(w) - 203, 66, 25);
    Place(c.按钮8, W(w) - 76, H(w) - 163, 66, 25);
}

void PlaceBottomRows(const LayoutControls& c) {
    const QWidget& w = c.window;
    Place(c.朗读, 11, H(w) - 40, 145, 29);
    Place(c.停止, 170, H(w) - 40, 145, 29);
    Place(c.按钮4, W(w) - 105, H(w) - 40, 92, 29);
    Place(c.导出, W(w) - 105, H(w) - 70, 92, 20);
    Place(c.标签3, 10, H(w) - 70, 92, 20);
    Place(c.速度, 69, H(w) - 71, W(w) - 175, 25);
    Place(c.分组框2, 4, H(w) - 48, 318, 43);
}

// Each change raises the size-changed event, which lays the window out anew before it returns.
void KeepMinimumSize(const LayoutControls& c) {
    QWidget& w = c.window;
    if (toolkit::OuterSize(w).height() <= kMinimumHeight) {
        toolkit::SetOuterSize(w, {toolkit::OuterSize(w).width(), kMinimumHeight});
    }
    if (toolkit::OuterSize(w).width() <= kMinimumWidth) {
        toolkit::SetOuterSize(w, {kMinimumWidth, toolkit::OuterSize(w).height()});
    }
    // Lower, the top of the panel would leave the window.
    if (!PanelClosed(c.按钮2) && H(w) < kOpenPanelMinimumClientHeight) {
        const QSize outer = toolkit::OuterSize(w);
        toolkit::SetOuterSize(
            w, {outer.width(), outer.height() + kOpenPanelMinimumClientHeight - H(w)});
    }
}

void PlaceForNarrowWindow(const LayoutControls& c) {
    const QWidget& w = c.window;
    if (toolkit::OuterSize(w).width() <= kNarrowWidth) {
        Place(c.标签2, 165, H(w) - 100, 94, 16);
        Place(c.助手, 261, H(w) - 102, W(w) - 270, 20);
    }
}

} // namespace

bool PanelClosed(const toolkit::Button& 按钮2) {
    return 按钮2.caption() == kPanelClosedCaption;
}

// The order matters: the panel state is read before the size is clamped, and the narrow-window
// placement uses the width after clamping.
void LayoutMainWindow(const LayoutControls& controls) {
    PlaceTextBox(controls);
    CentreStatusLine(controls);
    PlaceReadingArea(controls);
    PlacePanel(controls);
    PlaceBottomRows(controls);
    KeepMinimumSize(controls);
    PlaceForNarrowWindow(controls);
}

void TogglePanel(toolkit::Button& 按钮2, QWidget& window) {
    const QSize outer = toolkit::OuterSize(window);
    if (PanelClosed(按钮2)) {
        按钮2.setCaption(kPanelOpenCaption);
        toolkit::SetOuterSize(window, {outer.width() + kPanelWidth, outer.height()});
    } else {
        按钮2.setCaption(kPanelClosedCaption);
        toolkit::SetOuterSize(window, {outer.width() - kPanelWidth, outer.height()});
    }
}

} // namespace files
