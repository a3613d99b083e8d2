// The status rules of 标签1.
#include "reading/Status.h"

#include "reading/Captions.h"
#include "reading/Speed.h"
#include "toolkit/Components.h"

#include <QString>

#include <functional>

namespace reading {

namespace {

// One rule: when the caption equals the trigger and the three inputs match, in this order,
// the caption becomes `result`. Inputs: R = 朗读 disabled, E = 文本 empty, S = 停止 disabled.
struct StatusRule {
    bool readDisabled;
    bool textEmpty;
    bool stopDisabled;
    const QString& result;
};

const StatusRule kRules[] = {
    {true, false, false, kReadingCaption},  // reading
    {false, true, true, kEnterTextCaption}, // empty
    {false, false, true, kReadyCaption},    // ready
};

// Runs the three rules for one trigger. Each rule reads its inputs afresh and stops at the first
// one that does not match; later rules see the caption left by earlier ones.
void ApplyRules(const StatusControls& controls, const std::function<QString()>& trigger) {
    for (const StatusRule& rule : kRules) {
        if (controls.标签1.caption() != trigger())
            continue;
        if (!controls.朗读.isEnabled() != rule.readDisabled)
            continue;
        if (controls.文本.content().isEmpty() != rule.textEmpty)
            continue;
        if (!controls.停止.isEnabled() != rule.stopDisabled)
            continue;
        controls.标签1.setCaption(rule.result);
    }
}

void ApplySpeedRules(const StatusControls& controls) {
    // The offset caption of the slider's position at the moment each rule tests it.
    ApplyRules(controls, [&controls] { return SpeedOffsetCaption(controls.速度.position()); });
    ApplyRules(controls, [] { return kNormalSpeedCaption; });
}

} // namespace

void RefreshStatus(const StatusControls& controls) {
    ApplySpeedRules(controls);
    ApplyRules(controls, [] { return kEnterTextCaption; });
    ApplyRules(controls, [] { return kStoppedCaption; });
    ApplyRules(controls, [] { return kFinishedCaption; });
}

void RefreshStatusFromSpeed(const StatusControls& controls) {
    ApplySpeedRules(controls);
}

} // namespace reading
