// The status rules of 标签1: they replace a passive caption (a speed caption, the request for text,
// the stop notice) with the one that fits the reading state and the text box.
#pragma once

namespace toolkit {
class Button;
class EditBox;
class Label;
class SliderBar;
} // namespace toolkit

namespace reading {

// The components the rules read (and 标签1, which they write).
struct StatusControls {
    toolkit::Label& 标签1;
    toolkit::Button& 朗读;
    toolkit::Button& 停止;
    toolkit::EditBox& 文本;
    toolkit::SliderBar& 速度; // for the speed caption of its current position
};

// Content-changed event of 文本: the rules for all five trigger captions (the speed offset of the
// current position, normal speed, the request for text, the stop notice, the end of reading).
void RefreshStatus(const StatusControls& controls);

// Mouse-move event of the main window: the rules for the two speed captions only, so the stop
// and end notices stay until the text changes.
void RefreshStatusFromSpeed(const StatusControls& controls);

} // namespace reading
