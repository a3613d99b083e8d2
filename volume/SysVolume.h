// SysVolume (系统音量): the main window's access to the system mixer. It opens a line of a given
// component type together with the line's volume and mute controls, sets the line's volume,
// closes the line, and raises an event when one of the two open controls changes.
//
// Each control is kept by a holder of its own with its own handle on mixer device 0. Commands
// never show messages; they answer with a small result.
#pragma once

#include "toolkit/Components.h"
#include "volume/Mixer.h"

#include <memory>
#include <optional>

namespace volume {

// OpenLine's results.
inline constexpr int kBothLinesOpen = 1;
inline constexpr int kNoLineOpen = 0;
inline constexpr int kOnlyMuteLineOpen = -1;
inline constexpr int kOnlyVolumeLineOpen = -2;

// CloseLine's choices; any other value closes both.
inline constexpr int kCloseVolumeLine = 0;
inline constexpr int kCloseMuteLine = 1;
inline constexpr int kCloseBothLines = 2;

class SysVolume : public toolkit::HiddenComponent {
    Q_OBJECT
public:
    // `mixer` must outlive the control.
    explicit SysVolume(Mixer& mixer, QObject* parent = nullptr);
    ~SysVolume() override;

    // Opens the line of `componentType` with its volume control in the volume holder and with its
    // mute control in the mute holder. Accepted: the speakers (4), the wave output under the
    // speakers (0x1008), and line, microphone, synthesizer, CD, telephone and analog sources
    // (0x1002..0x1006, 0x100A). Any other type leaves both holders closed; the result then tells
    // only whether its first attempt found the controls. Result: kBothLinesOpen, kNoLineOpen,
    // kOnlyMuteLineOpen or kOnlyVolumeLineOpen.
    int OpenLine(int componentType);

    // kCloseVolumeLine, kCloseMuteLine, anything else both. Closing a closed holder does nothing.
    // Always 1.
    int CloseLine(int which);

    // Sets the open volume line, in the control's own units: the first channel takes `left`, the
    // second `right`; a mono line takes `left` only; further channels of a surround line take
    // `left` (even positions) and `right` (odd positions), as their front pairs do. False when the
    // volume line is closed, when a value the line takes lies outside the control's bounds (then
    // nothing changes), or when the mixer refuses the values.
    bool SetVolume(qint64 left, qint64 right);

    bool IsVolumeLineOpen() const;
    bool IsMuteLineOpen() const;

signals:
    // The open volume control changed, here or in another program.
    void VolumeChanged();
    // The open mute control changed, here or in another program.
    void MuteChanged();

private:
    struct Holder {
        std::unique_ptr<MixerDevice> device;
        MixerLine line;
        MixerControl control;
    };

    bool Open(Holder& holder, quint32 lineType, std::optional<quint32> sourceType,
              ControlKind kind);
    static void Close(Holder& holder);
    void ControlChanged(ControlKind kind, quint32 controlId);

    Mixer& mixer_;
    Holder volumeLine_;
    Holder muteLine_;
};

} // namespace volume
