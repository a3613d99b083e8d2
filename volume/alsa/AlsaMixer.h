// The Mixer over ALSA's simple mixer (libasound).
//
// Device 0 is ALSA's "default" control device: on a PulseAudio or PipeWire desktop that is the
// sound server through ALSA's pulse plugin (its "Master" element is the default sink), on a bare
// ALSA machine the first sound card. Each simple-mixer element is one line:
//   - the speakers destination is "Master" (or "Speaker", or else the first element with a
//     playback volume); every other playback element is one of its sources;
//   - other component types are found by the element's name: "PCM"/"Wave" wave output, "Line",
//     "Mic", "Synth"/"FM", "CD", "Phone", "PC Speaker"/"Beep", "Aux", "IEC958"/"SPDIF" digital,
//     "Analog" (the first such word of the name decides); any other name is an undefined source.
// A line's volume control is its element's playback volume (a capture-only element: its capture
// volume), on the scale 0..65535 mapped onto the element's own range; its mute control is the
// playback switch (or the capture switch), 1 when the switch is off. Change notifications come
// from a QSocketNotifier on the mixer's poll descriptors, so they arrive on the thread that
// opened the device, which must run a Qt event loop.
#pragma once

#include "volume/Mixer.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace volume {

// The component type of a source element by its simple-mixer name, as described above.
quint32 SourceTypeForElementName(const QString& name);

class AlsaMixer : public Mixer {
public:
    // `devices`: the ALSA control device names, device 0 first.
    explicit AlsaMixer(QStringList devices = {QStringLiteral("default")});
    ~AlsaMixer() override;

    int DeviceCount() override;
    std::unique_ptr<MixerDevice> Open(int index) override;

private:
    struct PendingOpen;

    QStringList devices_;
    // By device: an open that did not finish in time (a sound server that never answers).
    std::vector<std::shared_ptr<PendingOpen>> stuckOpens_;
};

} // namespace volume
