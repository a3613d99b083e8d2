// A mixer for tests: lines and controls set up by the test, every value written recorded, change
// notifications raised on demand.
//
// Lines are numbered from 1 in the order they are added; a line's volume control has the id
// line * 10 + 1, its mute control line * 10 + 2. Volume controls report the bounds 0..65535, but
// like the platform mixers of old the fake takes any 32-bit value it is handed: keeping values in
// bounds is the caller's job.
#pragma once

#include "volume/Mixer.h"

#include <map>
#include <set>
#include <vector>

namespace fakes {

class FakeMixer : public volume::Mixer {
public:
    struct LineSetup {
        quint32 type = volume::component::kSpeakers;
        int channels = 2;
        bool volumeControl = true;
        bool muteControl = true;
        quint32 destination = 0; // the line this one is a source of; 0 for a destination
    };
    struct SetCall {
        quint32 controlId;
        std::vector<quint32> values;
        bool operator==(const SetCall&) const = default;
    };

    // Adds a line; returns its number.
    quint32 AddLine(const LineSetup& setup);
    static quint32 VolumeId(quint32 line) { return line * 10 + 1; }
    static quint32 MuteId(quint32 line) { return line * 10 + 2; }

    // Raises a change of `controlId` on every open device, as a change made elsewhere does.
    void Notify(quint32 controlId);

    int DeviceCount() override { return deviceCount; }
    std::unique_ptr<volume::MixerDevice> Open(int index) override;

    // Set-up switches, read at each call.
    int deviceCount = 1;
    bool openFails = false;
    bool refuseValues = false;       // SetValues answers false and changes nothing
    std::set<int> unreadableSources; // source positions whose read fails

    // What happened.
    std::vector<SetCall> setCalls;                  // every accepted SetValues, oldest first
    std::map<quint32, std::vector<quint32>> values; // each control's current values
    int openedDevices = 0;                          // devices open right now
    std::vector<int> openedIndexes;                 // every Open's device index, oldest first

private:
    class Device;
    friend class Device;

    std::vector<LineSetup> lines_;
    std::set<Device*> devices_;
};

} // namespace fakes
