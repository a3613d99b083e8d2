// ALSA simple-mixer back-end.
#include "volume/alsa/AlsaMixer.h"

#include <QSocketNotifier>

#include <alsa/asoundlib.h>
#include <poll.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace volume {

namespace {

// libasound reports every failed open on standard error; a missing sound card is an answer
// (OpenLine fails), not something to print.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

// Component types by a word of the element's name.
struct NameType {
    const char* word;
    quint32 type;
};
// Compared word by word against the lowercased element name; several words can map to one type,
// and "pc speaker" is tested apart because neither of its words is listed.
constexpr NameType kNameTypes[] = {
    {"pcm", component::kWaveOut},
    {"wave", component::kWaveOut},
    {"line", component::kLine},
    {"mic", component::kMicrophone},
    {"microphone", component::kMicrophone},
    {"synth", component::kSynthesizer},
    {"fm", component::kSynthesizer},
    {"cd", component::kCompactDisc},
    {"phone", component::kTelephone},
    {"beep", component::kPcSpeaker},
    {"aux", component::kAuxiliary},
    {"iec958", component::kDigital},
    {"spdif", component::kDigital},
    {"s/pdif", component::kDigital},
    {"analog", component::kAnalog},
};

// One simple-mixer element as a line.
struct Element {
    snd_mixer_elem_t* elem = nullptr;
    QString name;
    // Numbered from 1 in enumeration order, so 0 never names an element and can mean no speakers.
    quint32 lineId = 0;
    quint32 type = component::kUndefinedSource;
    bool captureOnly = false; // no playback volume or switch: the capture side is the line
    // Either the single mono channel or every channel the line's side has; its length is the
    // line's channel count and the number of values SetValues takes.
    std::vector<snd_mixer_selem_channel_id_t> channels;
    // Last values seen, to tell a volume change from a switch change.
    std::vector<long> volume;
    // Like volume, raw per-channel hardware values, empty when the side has no switch; they are
    // only compared, never reported.
    std::vector<int> switches;
};

bool HasPlayback(snd_mixer_elem_t* elem) {
    return snd_mixer_selem_has_playback_volume(elem) || snd_mixer_selem_has_playback_switch(elem);
}

bool HasCapture(snd_mixer_elem_t* elem) {
    return snd_mixer_selem_has_capture_volume(elem) || snd_mixer_selem_has_capture_switch(elem);
}

// A mono side answers with one channel; otherwise every channel id up to SND_MIXER_SCHN_LAST is
// tried, so a stereo playback element yields front left and front right.
std::vector<snd_mixer_selem_channel_id_t> ChannelsOf(snd_mixer_elem_t* elem, bool capture) {
    if (capture ? snd_mixer_selem_is_capture_mono(elem) : snd_mixer_selem_is_playback_mono(elem))
        return {SND_MIXER_SCHN_MONO};
    std::vector<snd_mixer_selem_channel_id_t> channels;
    for (int id = 0; id <= SND_MIXER_SCHN_LAST; ++id) {
        const auto channel = static_cast<snd_mixer_selem_channel_id_t>(id);
        if (capture ? snd_mixer_selem_has_capture_channel(elem, channel)
                    : snd_mixer_selem_has_playback_channel(elem, channel))
            channels.push_back(channel);
    }
    return channels;
}

quint32 VolumeControlId(quint32 lineId) {
    return lineId * 2;
}
quint32 MuteControlId(quint32 lineId) {
    return lineId * 2 + 1;
}

class AlsaMixerDevice : public MixerDevice {
public:
    // Takes over a handle already loaded by OpenAndLoad; the destructor closes it.
    explicit AlsaMixerDevice(snd_mixer_t* mixer) : mixer_(mixer) {
        ReadElements();
        WatchPollDescriptors();
    }
    ~AlsaMixerDevice() override {
        // Notifiers go first so that no HandleEvents runs during teardown, then the element
        // callbacks are detached so that closing the handle calls nothing on this object.
        notifiers_.clear();
        for (Element& element : elements_)
            snd_mixer_elem_set_callback(element.elem, nullptr);
        snd_mixer_close(mixer_);
    }
    AlsaMixerDevice(const AlsaMixerDevice&) = delete;
    AlsaMixerDevice& operator=(const AlsaMixerDevice&) = delete;

    std::optional<MixerLine> LineByType(quint32 componentType) override {
        if (componentType == component::kSpeakers) {
            const Element* speakers = Speakers();
            return speakers ? std::optional(LineOf(*speakers)) : std::nullopt;
        }
        // The speakers element is passed over for other types because LineOf reports it as the
        // speakers: with no Master or Speaker, a first playback element named "PCM" is the
        // speakers, and LineByType(kWaveOut) looks past it.
        for (const Element& element : elements_) {
            if (element.type == componentType && &element != Speakers())
                return LineOf(element);
        }
        return std::nullopt;
    }

    std::optional<MixerLine> Source(const MixerLine& destination, int index) override {
        // Only the speakers line has sources; the list is rebuilt in element order on each call,
        // and since elements_ never changes after construction, an index always names the same
        // element.
        const std::vector<const Element*> sources = SourcesOf(destination);
        if (index < 0 || index >= int(sources.size()))
            return std::nullopt;
        return LineOf(*sources[size_t(index)]);
    }

    std::optional<MixerControl> Control(const MixerLine& line, ControlKind kind) override {
        const Element* element = ElementByLine(line.id);
        if (element == nullptr)
            return std::nullopt;
        // The name follows the side that is the line, for example "Master Playback Volume", or
        // "Mic Capture Switch" for a capture-only "Mic".
        const QString side =
            element->captureOnly ? QStringLiteral(" Capture") : QStringLiteral(" Playback");
        if (kind == ControlKind::Volume && HasVolume(*element))
            return MixerControl{VolumeControlId(line.id), element->name + side + " Volume", 0,
                                kVolumeScaleMaximum};
        if (kind == ControlKind::Mute && HasSwitch(*element))
            return MixerControl{MuteControlId(line.id), element->name + side + " Switch", 0, 1};
        return std::nullopt;
    }

    bool SetValues(quint32 controlId, const std::vector<quint32>& values) override {
        Element* element = ElementByLine(controlId / 2);
        if (element == nullptr || values.size() != element->channels.size())
            return false;
        // Whichever kind it is, the id halved gives the line; the id's parity then picks volume or
        // mute.
        const bool volume = controlId == VolumeControlId(element->lineId);
        const quint32 top = volume ? kVolumeScaleMaximum : 1;
        if ((volume && !HasVolume(*element)) || (!volume && !HasSwitch(*element)))
            return false;
        // Every value is checked before any channel is set, so one value out of range changes
        // nothing.
        for (quint32 value : values) {
            if (value > top)
                return false;
        }
        // A channel the library refuses does not stop the loop: the later channels are still set,
        // and the call answers false.
        int failed = 0;
        for (size_t i = 0; i < values.size(); ++i) {
            failed |= volume ? SetVolume(*element, element->channels[i], values[i])
                             : SetMuted(*element, element->channels[i], values[i] != 0);
        }
        // Our own change is reported like anyone else's, when its event comes in.
        return failed == 0;
    }

    void SetChangeHandler(std::function<void(quint32 controlId)> handler) override {
        // One handler per device; a later call replaces it, and an empty one silences
        // ValueChanged.
        handler_ = std::move(handler);
    }

private:
    void ReadElements() {
        quint32 lineId = 1;
        for (snd_mixer_elem_t* elem = snd_mixer_first_elem(mixer_); elem != nullptr;
             elem = snd_mixer_elem_next(elem)) {
            // Inactive elements and those with neither side get no id, so the ids of the kept
            // elements stay consecutive.
            if (!snd_mixer_selem_is_active(elem) || (!HasPlayback(elem) && !HasCapture(elem)))
                continue;
            Element element;
            element.elem = elem;
            element.name = QString::fromUtf8(snd_mixer_selem_get_name(elem));
            element.lineId = lineId++;
            element.type = SourceTypeForElementName(element.name);
            element.captureOnly = !HasPlayback(elem);
            element.channels = ChannelsOf(elem, element.captureOnly);
            elements_.push_back(std::move(element));
        }
        // A second pass over the finished vector: the first readings become the baseline that
        // ValueChanged compares against, and each element's callback gets this device as its
        // private data.
        for (Element& element : elements_) {
            element.volume = ReadVolume(element);
            element.switches = ReadSwitches(element);
            snd_mixer_elem_set_callback_private(element.elem, this);
            snd_mixer_elem_set_callback(element.elem, &AlsaMixerDevice::ElementEvent);
        }
        // speakersId_ stays 0 when no element qualifies, which SourcesOf and LineOf read as no
        // speakers.
        if (const Element* speakers = Speakers())
            speakersId_ = speakers->lineId;
    }

    void WatchPollDescriptors() {
        const int count = snd_mixer_poll_descriptors_count(mixer_);
        // With no descriptors, or descriptors that cannot be read, no notifier is made and the
        // device never reports a change.
        if (count <= 0)
            return;
        pollFds_.resize(size_t(count));
        if (snd_mixer_poll_descriptors(mixer_, pollFds_.data(), unsigned(count)) < 0) {
            pollFds_.clear();
            return;
        }
        for (const pollfd& fd : pollFds_) {
            // Only descriptors waiting for input get a notifier; using the notifier as the
            // connection's context drops the connection when the notifier is destroyed.
            if ((fd.events & POLLIN) == 0)
                continue;
            auto notifier = std::make_unique<QSocketNotifier>(fd.fd, QSocketNotifier::Read);
            QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                             [this] { HandleEvents(); });
            notifiers_.push_back(std::move(notifier));
        }
    }

    // Lets the back-end (the pulse plugin among them) take in what woke us, then runs the
    // element callbacks for whatever changed.
    void HandleEvents() {
        // Old results are cleared so the zero-timeout poll fills revents afresh without blocking;
        // the library then interprets them, its answer unused, before handle_events runs
        // ElementEvent for the changed elements.
        for (pollfd& fd : pollFds_)
            fd.revents = 0;
        ::poll(pollFds_.data(), pollFds_.size(), 0);
        unsigned short revents = 0;
        snd_mixer_poll_descriptors_revents(mixer_, pollFds_.data(), unsigned(pollFds_.size()),
                                           &revents);
        snd_mixer_handle_events(mixer_);
    }

    static int ElementEvent(snd_mixer_elem_t* elem, unsigned int mask) {
        auto* device = static_cast<AlsaMixerDevice*>(snd_mixer_elem_get_callback_private(elem));
        // ALSA's removal mask has every bit set, so it would pass the VALUE test too; a removed
        // element is not read. Returning 0 lets event handling continue.
        if (device != nullptr && mask != SND_CTL_EVENT_MASK_REMOVE &&
            (mask & SND_CTL_EVENT_MASK_VALUE) != 0)
            device->ValueChanged(elem);
        return 0;
    }

    void ValueChanged(snd_mixer_elem_t* elem) {
        for (Element& element : elements_) {
            if (element.elem != elem)
                continue;
            std::vector<long> volume = ReadVolume(element);
            std::vector<int> switches = ReadSwitches(element);
            // Comparing with the stored readings splits one element event into two controls: a
            // volume change reports lineId*2, a switch change lineId*2+1, both when both moved; no
            // difference reports nothing.
            const bool volumeChanged = volume != element.volume;
            const bool switchChanged = switches != element.switches;
            element.volume = std::move(volume);
            element.switches = std::move(switches);
            if (volumeChanged && handler_)
                handler_(VolumeControlId(element.lineId));
            if (switchChanged && handler_)
                handler_(MuteControlId(element.lineId));
            return;
        }
    }

    const Element* Speakers() const {
        // Exact, case-sensitive names with a volume on their own side, "Master" before "Speaker";
        // failing both, the first element with a playback volume. Recomputed from elements_ on
        // every call.
        for (const char* name : {"Master", "Speaker"}) {
            for (const Element& element : elements_) {
                if (element.name == QLatin1String(name) && HasVolume(element))
                    return &element;
            }
        }
        for (const Element& element : elements_) {
            if (!element.captureOnly && HasVolume(element))
                return &element;
        }
        return nullptr;
    }

    std::vector<const Element*> SourcesOf(const MixerLine& destination) const {
        std::vector<const Element*> sources;
        // Any other destination, or a device without speakers, has none; the speakers' sources are
        // all other elements with a playback side, capture-only ones excluded.
        if (destination.id != speakersId_ || speakersId_ == 0)
            return sources;
        for (const Element& element : elements_) {
            if (element.lineId != speakersId_ && !element.captureOnly)
                sources.push_back(&element);
        }
        return sources;
    }

    MixerLine LineOf(const Element& element) const {
        MixerLine line;
        line.id = element.lineId;
        line.channels = int(element.channels.size());
        // The speakers element reports kSpeakers whatever its name maps to, together with its
        // source count; every other element keeps its name's type and sources 0.
        if (element.lineId == speakersId_) {
            line.componentType = component::kSpeakers;
            line.sources = int(SourcesOf(MixerLine{element.lineId, 0, 0, 0}).size());
        } else {
            line.componentType = element.type;
        }
        return line;
    }

    Element* ElementByLine(quint32 lineId) {
        for (Element& element : elements_) {
            if (element.lineId == lineId)
                return &element;
        }
        return nullptr;
    }
    const Element* ElementByLine(quint32 lineId) const {
        return const_cast<AlsaMixerDevice*>(this)->ElementByLine(lineId);
    }

    // Each asks the side the line uses: a capture-only element answers for capture, every other
    // one for playback even when it can also capture.
    static bool HasVolume(const Element& element) {
        return element.captureOnly ? snd_mixer_selem_has_capture_volume(element.elem)
                                   : snd_mixer_selem_has_playback_volume(element.elem);
    }
    static bool HasSwitch(const Element& element) {
        return element.captureOnly ? snd_mixer_selem_has_capture_switch(element.elem)
                                   : snd_mixer_selem_has_playback_switch(element.elem);
    }

    static std::vector<long> ReadVolume(const Element& element) {
        std::vector<long> values;
        if (!HasVolume(element))
            return values;
        for (snd_mixer_selem_channel_id_t channel : element.channels) {
            long value = 0;
            // A failed read leaves 0 for that channel in the readings.
            if (element.captureOnly)
                snd_mixer_selem_get_capture_volume(element.elem, channel, &value);
            else
                snd_mixer_selem_get_playback_volume(element.elem, channel, &value);
            values.push_back(value);
        }
        return values;
    }

    static std::vector<int> ReadSwitches(const Element& element) {
        std::vector<int> values;
        if (!HasSwitch(element))
            return values;
        for (snd_mixer_selem_channel_id_t channel : element.channels) {
            int value = 0;
            if (element.captureOnly)
                snd_mixer_selem_get_capture_switch(element.elem, channel, &value);
            else
                snd_mixer_selem_get_playback_switch(element.elem, channel, &value);
            values.push_back(value);
        }
        return values;
    }

    // 0..65535 onto the element's own range, rounded to the nearest step.
    static int SetVolume(const Element& element, snd_mixer_selem_channel_id_t channel,
                         quint32 value) {
        long minimum = 0;
        long maximum = 0;
        const int range =
            element.captureOnly
                ? snd_mixer_selem_get_capture_volume_range(element.elem, &minimum, &maximum)
                : snd_mixer_selem_get_playback_volume_range(element.elem, &minimum, &maximum);
        // A failed range read, or a maximum below the minimum, counts as this channel failing.
        if (range < 0 || maximum < minimum)
            return -1;
        // Scales 0..65535 onto minimum..maximum: for a range of 0..87, 32768 gives lround(43.5007)
        // = 44, while 0 gives the minimum and 65535 the maximum.
        const long raw =
            minimum + std::lround(double(value) * double(maximum - minimum) / kVolumeScaleMaximum);
        const int result = element.captureOnly
                               ? snd_mixer_selem_set_capture_volume(element.elem, channel, raw)
                               : snd_mixer_selem_set_playback_volume(element.elem, channel, raw);
        return result < 0 ? -1 : 0;
    }

    static int SetMuted(const Element& element, snd_mixer_selem_channel_id_t channel, bool muted) {
        // An ALSA switch is on when set, so muted writes 0 and sound on writes 1.
        const int on = muted ? 0 : 1;
        const int result = element.captureOnly
                               ? snd_mixer_selem_set_capture_switch(element.elem, channel, on)
                               : snd_mixer_selem_set_playback_switch(element.elem, channel, on);
        return result < 0 ? -1 : 0;
    }

    snd_mixer_t* mixer_;
    std::vector<Element> elements_;
    quint32 speakersId_ = 0;
    std::vector<pollfd> pollFds_;
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers_;
    std::function<void(quint32)> handler_;
};

} // namespace

quint32 SourceTypeForElementName(const QString& name) {
    const QString lower = name.toLower();
    // The prefix is tested first since "PC Speaker" has no listed word. Words are split on spaces
    // only, so "Front Mic" is a microphone but "Line-In" is undefined.
    if (lower.startsWith(QStringLiteral("pc speaker")))
        return component::kPcSpeaker;
    // The first word that names a kind decides: "IEC958 Default PCM" is digital.
    for (const QString& word : lower.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        for (const NameType& entry : kNameTypes) {
            if (word == QLatin1String(entry.word))
                return entry.type;
        }
    }
    return component::kUndefinedSource;
}

namespace {

// How long opening a mixer device may take: through ALSA's pulse plugin it waits on the sound
// server.
constexpr auto kOpenTimeout = std::chrono::milliseconds(1500);

} // namespace

// An open under way on its own thread; `mixer` is null when it failed.
struct AlsaMixer::PendingOpen {
    std::mutex mutex;
    std::condition_variable done;
    // Set by the opening thread once OpenAndLoad returns, whether it succeeded or not.
    bool finished = false;
    // Set by Open when its wait runs out; the thread then closes what it opened instead of handing
    // it over.
    bool abandoned = false;
    // Handed over only while not abandoned; Open turns it into an AlsaMixerDevice.
    snd_mixer_t* mixer = nullptr;
};

namespace {

snd_mixer_t* OpenAndLoad(const QByteArray& name) {
    snd_mixer_t* mixer = nullptr;
    // Any failing step closes the handle made so far and answers null, so the caller gets either a
    // loaded mixer or nothing.
    if (snd_mixer_open(&mixer, 0) < 0)
        return nullptr;
    if (snd_mixer_attach(mixer, name.constData()) < 0 ||
        snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 || snd_mixer_load(mixer) < 0) {
        snd_mixer_close(mixer);
        return nullptr;
    }
    return mixer;
}

} // namespace

AlsaMixer::AlsaMixer(QStringList devices)
    : devices_(std::move(devices)), stuckOpens_(std::size_t(devices_.size())) {
    // libasound keeps one error handler for the whole process, so every ALSA use in the program is
    // quieted from here on.
    snd_lib_error_set_handler(&QuietAlsaErrors);
}

AlsaMixer::~AlsaMixer() = default;

int AlsaMixer::DeviceCount() {
    return int(devices_.size());
}

std::unique_ptr<MixerDevice> AlsaMixer::Open(int index) {
    if (index < 0 || index >= devices_.size())
        return nullptr;
    // The open runs on a thread of its own and is waited for a bounded time: a sound server that
    // took the connection and never answers would keep it forever. Then the device counts as
    // unavailable, and the thread closes what it opened once it gets there.
    // While an earlier open of the device still waits, so would this one.
    if (const std::shared_ptr<PendingOpen>& earlier = stuckOpens_[index]) {
        // A finished earlier open leaves its slot in place and lets this one proceed; only an
        // unfinished one refuses, without starting another thread.
        const std::lock_guard lock(earlier->mutex);
        if (!earlier->finished)
            return nullptr;
    }
    auto pending = std::make_shared<PendingOpen>();
    // The thread holds its own share of pending and its own copy of the name, so it can outlive
    // this call and this AlsaMixer.
    std::thread([pending, name = devices_[index].toUtf8()] {
        snd_mixer_t* mixer = OpenAndLoad(name);
        const std::lock_guard lock(pending->mutex);
        // finished and abandoned are read and written only under the mutex, so exactly one side
        // decides: Open sees finished in time and takes the mixer, or the thread sees abandoned
        // and closes it.
        pending->finished = true;
        if (pending->abandoned) {
            if (mixer != nullptr)
                snd_mixer_close(mixer);
            return;
        }
        pending->mixer = mixer;
        pending->done.notify_one();
    }).detach();
    std::unique_lock lock(pending->mutex);
    // The predicate covers a thread that finished before the wait began, and spurious wakeups; at
    // the timeout it is checked once more under the lock.
    if (!pending->done.wait_for(lock, kOpenTimeout, [&] { return pending->finished; })) {
        pending->abandoned = true;
        // Kept so that later opens of this device refuse while this one is still stuck.
        stuckOpens_[index] = pending;
        return nullptr;
    }
    if (pending->mixer == nullptr)
        return nullptr;
    // Built on the calling thread, so the device's socket notifiers belong to that thread.
    return std::make_unique<AlsaMixerDevice>(pending->mixer);
}

} // namespace volume
