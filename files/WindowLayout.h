// The main window's layout and the slide-out panel of extra functions on its right edge.
//
// The panel's state is the caption of 按钮2 and nothing else: closed exactly when the caption is
// the panel-closed caption, open for any other caption. Opening widens the window by 85 pixels,
// closing takes them back; the layout then shows or hides the panel.
//
// Placements use the client area's width W and height H; the toggle, the minimum size and the
// centring of the status line use the window's outer size, frame included.
#pragma once

#include <QString>

class QWidget;

namespace toolkit {
class Button;
class ComboBox;
class EditBox;
class GroupBox;
class Label;
class SliderBar;
} // namespace toolkit

namespace files {

inline const QString kPanelClosedCaption = QStringLiteral("附加功能\r\n→→→→");
inline const QString kPanelOpenCaption = QStringLiteral("附加功能\r\n←←←←");

// How much wider the window is with the panel open.
inline constexpr int kPanelWidth = 85;
// The smallest outer size; a smaller window snaps back to it.
inline constexpr int kMinimumWidth = 450;
inline constexpr int kMinimumHeight = 220;
// With the panel open the client area is at least this high, so that the whole panel lies below
// 按钮2, beside the text box.
inline constexpr int kOpenPanelMinimumClientHeight = 416;

// The window and the controls the layout places.
struct LayoutControls {
    QWidget& window;
    toolkit::EditBox& 文本;
    toolkit::Label& 标签1;
    toolkit::ComboBox& 助手;
    toolkit::Label& 标签2;
    toolkit::Button& 按钮1;
    toolkit::Button& 按钮2;
    // The panel, top to bottom.
    toolkit::GroupBox& 分组框1;
    toolkit::Button& 按钮3;
    toolkit::Button& 按钮5;
    toolkit::Button& 按钮7;
    toolkit::Button& 按钮6;
    toolkit::Button& 按钮9;
    toolkit::Button& 按钮8;
    // The bottom rows.
    toolkit::Button& 朗读;
    toolkit::Button& 停止;
    toolkit::Button& 按钮4;
    toolkit::Button& 导出;
    toolkit::Label& 标签3;
    toolkit::SliderBar& 速度;
    toolkit::GroupBox& 分组框2;
};

// True exactly when the caption of 按钮2 is the panel-closed caption.
bool PanelClosed(const toolkit::Button& 按钮2);

// The size-changed event of the main window, the first one included. Places every control from
// the window's current size, shows or hides the panel by the caption of 按钮2 (writing the
// panel-open caption when it is not the closed one), and snaps a window below the minimum size
// back to it; such a change lays the window out again, nested, before this run finishes. A
// control is only moved when its rectangle changes.
void LayoutMainWindow(const LayoutControls& controls);

// Click of 按钮2: flips the caption and widens the window by the panel's width, or narrows it;
// the size change lays the window out.
void TogglePanel(toolkit::Button& 按钮2, QWidget& window);

} // namespace files
