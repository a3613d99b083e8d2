/*
 * Implements the test mixer's devices over the line list and switches kept in FakeMixer. Open
 * hands out a Device that registers itself with the mixer for as long as it lives, and every query
 * or write it answers reads the mixer's lines and switches at call time. Line numbers count from 1
 * and control ids are line * 10 plus 1 or 2, so SetValues recovers the line by dividing by 10.
 * Notify reaches only devices that are still open, and every accepted write is recorded in both
 * setCalls and values.
 */
#include "fakes/FakeMixer.h"

namespace fakes {

using volume::ControlKind;
using volume::MixerControl;
using volume::MixerLine;

class FakeMixer::Device : public volume::MixerDevice {
public:
    // Registration and the counter move together, so openedDevices is the number of devices alive
    // right now.
    explicit Device(FakeMixer& mixer) : mixer_(mixer) {
        mixer_.devices_.insert(this);
        ++mixer_.openedDevices;
    }
    ~Device() override {
        mixer_.devices_.erase(this);
        --mixer_.openedDevices;
    }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    std::optional<MixerLine> LineByType(quint32 componentType) override {
        // Returns the first line of that type, in the order the lines were added.
        for (quint32 line = 1; line <= mixer_.lines_.size(); ++line) {
            if (Setup(line).type == componentType)
                return LineOf(line);
        }
        return std::nullopt;
    }

    std::optional<MixerLine> Source(const MixerLine& destination, int index) override {
        // Checked before the search, so a listed index fails even when such a source exists.
        if (mixer_.unreadableSources.count(index) != 0)
            return std::nullopt;
        int position = 0;
        for (quint32 line = 1; line <= mixer_.lines_.size(); ++line) {
            if (Setup(line).destination == destination.id && position++ == index)
                return LineOf(line);
        }
        return std::nullopt;
    }

    std::optional<MixerControl> Control(const MixerLine& line, ControlKind kind) override {
        // Rejects ids outside 1..line count before Setup indexes the list.
        if (line.id < 1 || line.id > mixer_.lines_.size())
            return std::nullopt;
        const LineSetup& setup = Setup(line.id);
        if (kind == ControlKind::Volume && setup.volumeControl)
            return MixerControl{VolumeId(line.id), QStringLiteral("Volume %1").arg(line.id), 0,
                                volume::kVolumeScaleMaximum};
        if (kind == ControlKind::Mute && setup.muteControl)
            return MixerControl{MuteId(line.id), QStringLiteral("Mute %1").arg(line.id), 0, 1};
        return std::nullopt;
    }

    bool SetValues(quint32 controlId, const std::vector<quint32>& values) override {
        const quint32 line = controlId / 10;
        if (mixer_.refuseValues || line < 1 || line > mixer_.lines_.size() ||
            values.size() != size_t(Setup(line).channels))
            return false;
        mixer_.setCalls.push_back({controlId, values});
        mixer_.values[controlId] = values;
        return true;
    }

    void SetChangeHandler(std::function<void(quint32)> handler) override {
        handler_ = std::move(handler);
    }

    void Raise(quint32 controlId) {
        if (handler_)
            handler_(controlId);
    }

private:
    const LineSetup& Setup(quint32 line) const { return mixer_.lines_[line - 1]; }

    MixerLine LineOf(quint32 line) const {
        // The source count is the number of lines naming this one as their destination.
        int sources = 0;
        for (const LineSetup& other : mixer_.lines_) {
            sources += other.destination == line ? 1 : 0;
        }
        return MixerLine{line, Setup(line).type, Setup(line).channels, sources};
    }

    FakeMixer& mixer_;
    std::function<void(quint32)> handler_;
};

quint32 FakeMixer::AddLine(const LineSetup& setup) {
    lines_.push_back(setup);
    return quint32(lines_.size());
}

void FakeMixer::Notify(quint32 controlId) {
    // Iterates over a copy because a handler may close devices and so erase them from devices_;
    // the count check skips any device closed during the loop.
    const std::set<Device*> devices = devices_;
    for (Device* device : devices) {
        if (devices_.count(device) != 0)
            device->Raise(controlId);
    }
}

std::unique_ptr<volume::MixerDevice> FakeMixer::Open(int index) {
    openedIndexes.push_back(index);
    // The index is recorded even when the open is refused.
    if (openFails || index < 0 || index >= deviceCount)
        return nullptr;
    return std::make_unique<Device>(*this);
}

} // namespace fakes
