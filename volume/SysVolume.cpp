// SysVolume over the Mixer interface.
#include "volume/SysVolume.h"

#include <vector>

namespace volume {

namespace {

// Types whose line is opened again after the first attempt, by themselves.
bool IsPlainAcceptedType(quint32 type) {
    // The speakers and the source types opened directly by their own type; the wave output is not
    // here because it is looked up under the speakers.
    return type == component::kSpeakers || type == component::kLine ||
           type == component::kMicrophone || type == component::kSynthesizer ||
           type == component::kCompactDisc || type == component::kTelephone ||
           type == component::kAnalog;
}

// Both open gives kBothLinesOpen (1); only the mute control gives kOnlyMuteLineOpen (-1); neither
// gives kNoLineOpen (0).
int CombineOutcomes(bool volumeOpen, bool muteOpen) {
    if (volumeOpen && muteOpen)
        return kBothLinesOpen;
    if (volumeOpen)
        return kOnlyVolumeLineOpen;
    if (muteOpen)
        return kOnlyMuteLineOpen;
    return kNoLineOpen;
}

} // namespace

SysVolume::SysVolume(Mixer& mixer, QObject* parent) : HiddenComponent(parent), mixer_(mixer) {}

SysVolume::~SysVolume() {
    // Releasing both devices also drops their change handlers, which capture this.
    CloseLine(kCloseBothLines);
}

bool SysVolume::IsVolumeLineOpen() const {
    return volumeLine_.device != nullptr;
}

bool SysVolume::IsMuteLineOpen() const {
    return muteLine_.device != nullptr;
}

int SysVolume::OpenLine(int componentType) {
    const auto type = static_cast<quint32>(componentType);
    // This first attempt runs for every type; for a type that is not accepted, its outcome is what
    // OpenLine returns, even though both holders are closed afterwards.
    bool volumeOpen = Open(volumeLine_, type, std::nullopt, ControlKind::Volume);
    bool muteOpen = Open(muteLine_, type, std::nullopt, ControlKind::Mute);

    if (IsPlainAcceptedType(type)) {
        // Open closes the holder before trying again, so a failing retry leaves it closed even
        // when the first attempt had opened it.
        volumeOpen = Open(volumeLine_, type, std::nullopt, ControlKind::Volume);
        muteOpen = Open(muteLine_, type, std::nullopt, ControlKind::Mute);
    } else if (type == component::kWaveOut) {
        // The wave output is looked for among the speakers' sources: the speakers destination
        // first, then the source whose type is 0x1008.
        volumeOpen = Open(volumeLine_, component::kSpeakers, type, ControlKind::Volume);
        muteOpen = Open(muteLine_, component::kSpeakers, type, ControlKind::Mute);
    } else {
        CloseLine(kCloseBothLines);
    }
    return CombineOutcomes(volumeOpen, muteOpen);
}

int SysVolume::CloseLine(int which) {
    if (which == kCloseVolumeLine) {
        Close(volumeLine_);
    } else if (which == kCloseMuteLine) {
        Close(muteLine_);
    } else {
        Close(volumeLine_);
        Close(muteLine_);
    }
    return 1;
}

bool SysVolume::SetVolume(qint64 left, qint64 right) {
    if (!IsVolumeLineOpen())
        return false;
    const MixerControl& control = volumeLine_.control;
    std::vector<quint32> values;
    // A 4-channel line with left 100 and right 200 gets {100, 200, 100, 200}.
    for (int channel = 0; channel < volumeLine_.line.channels; ++channel) {
        const qint64 value = channel % 2 == 0 ? left : right;
        // Compared as qint64 so that -1 is rejected rather than becoming 4294967295 as quint32; a
        // rejected value returns before SetValues, so nothing changes.
        if (value < qint64(control.minimum) || value > qint64(control.maximum))
            return false;
        values.push_back(static_cast<quint32>(value));
    }
    return volumeLine_.device->SetValues(control.id, values);
}

bool SysVolume::Open(Holder& holder, quint32 lineType, std::optional<quint32> sourceType,
                     ControlKind kind) {
    // Closing first means every early return below leaves the holder closed.
    Close(holder);
    if (mixer_.DeviceCount() < 1)
        return false;
    // Each call opens device 0 anew, so the two holders keep separate handles with separate
    // handlers.
    std::unique_ptr<MixerDevice> device = mixer_.Open(0);
    if (!device)
        return false;
    std::optional<MixerLine> line = device->LineByType(lineType);
    if (!line)
        return false;
    if (sourceType) {
        const MixerLine destination = *line;
        // The destination is kept aside and line cleared, so line ends up set only by a source of
        // the wanted type; the first match ends the scan.
        line.reset();
        for (int index = 0; index < destination.sources && !line; ++index) {
            std::optional<MixerLine> source = device->Source(destination, index);
            if (source && source->componentType == *sourceType)
                line = source;
        }
        if (!line)
            return false;
    }
    const std::optional<MixerControl> control = device->Control(*line, kind);
    if (!control)
        return false;
    // The handler carries the kind, so this device's events are checked only against this holder's
    // control; it is set before the device moves into the holder.
    device->SetChangeHandler([this, kind](quint32 controlId) { ControlChanged(kind, controlId); });
    holder.device = std::move(device);
    holder.line = *line;
    holder.control = *control;
    return true;
}

void SysVolume::Close(Holder& holder) {
    holder.device.reset();
    holder.line = {};
    holder.control = {};
}

void SysVolume::ControlChanged(ControlKind kind, quint32 controlId) {
    // A change of another control on the same device, such as the mute id reported to the volume
    // holder's handler, matches neither branch and is dropped.
    if (kind == ControlKind::Volume && IsVolumeLineOpen() && controlId == volumeLine_.control.id) {
        emit VolumeChanged();
    } else if (kind == ControlKind::Mute && IsMuteLineOpen() && controlId == muteLine_.control.id) {
        emit MuteChanged();
    }
}

} // namespace volume
