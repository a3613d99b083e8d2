// The system's audio mixers as SysVolume sees them: numbered devices, each with lines found by
// component type (a destination such as the speakers, and the sources mixed into it), each line
// with at most one volume and one mute control.
//
// Volume controls work on the scale 0..65535 whatever the hardware's own range is; a mute control
// takes 0 (sound on) or 1 (muted). Every call happens on the user-interface thread, and so do the
// change notifications.
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace volume {

// Component types of mixer lines, by the numbers OpenLine takes.
namespace component {
inline constexpr quint32 kSpeakers = 4;
inline constexpr quint32 kHeadphones = 5;
inline constexpr quint32 kUndefinedSource = 0x1000;
inline constexpr quint32 kDigital = 0x1001;
inline constexpr quint32 kLine = 0x1002;
inline constexpr quint32 kMicrophone = 0x1003;
inline constexpr quint32 kSynthesizer = 0x1004;
inline constexpr quint32 kCompactDisc = 0x1005;
inline constexpr quint32 kTelephone = 0x1006;
inline constexpr quint32 kPcSpeaker = 0x1007;
inline constexpr quint32 kWaveOut = 0x1008;
inline constexpr quint32 kAuxiliary = 0x1009;
inline constexpr quint32 kAnalog = 0x100A;
} // namespace component

// The top of the volume scale.
inline constexpr quint32 kVolumeScaleMaximum = 65535;

struct MixerLine {
    quint32 id = 0;            // the device's own number for the line
    quint32 componentType = 0; // one of component::k...
    int channels = 0;          // 1 mono, 2 stereo, more for surround lines
    int sources = 0;           // lines mixed into this destination; 0 for a source
};

enum class ControlKind { Volume, Mute };

struct MixerControl {
    quint32 id = 0; // unique on its device
    QString name;   // full name as the device reports it
    quint32 minimum = 0;
    quint32 maximum = 0;
};

// An open mixer device. Closing is destroying it; notifications stop with it.
class MixerDevice {
public:
    virtual ~MixerDevice() = default;

    // The first line of `componentType`, or none.
    virtual std::optional<MixerLine> LineByType(quint32 componentType) = 0;
    // Source `index` (0 .. destination.sources - 1) of a destination line, or none when it cannot
    // be read.
    virtual std::optional<MixerLine> Source(const MixerLine& destination, int index) = 0;
    // The line's control of `kind`, or none when the line has no such control.
    virtual std::optional<MixerControl> Control(const MixerLine& line, ControlKind kind) = 0;
    // Sets a control: one value per channel of its line, first channel first. False, with nothing
    // changed, when the control is unknown, the count is wrong or a value is out of bounds.
    virtual bool SetValues(quint32 controlId, const std::vector<quint32>& values) = 0;
    // Called with a control's id whenever that control changes, here or elsewhere.
    virtual void SetChangeHandler(std::function<void(quint32 controlId)> handler) = 0;
};

// The system's mixer devices.
class Mixer {
public:
    virtual ~Mixer() = default;

    virtual int DeviceCount() = 0;
    // Device `index` opened, or null when it cannot be opened.
    virtual std::unique_ptr<MixerDevice> Open(int index) = 0;
};

} // namespace volume
