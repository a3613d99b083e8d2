// espeak-ng in synchronous retrieval mode behind one lock with two kinds of turn.
#include "speech/espeak/Synthesizer.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <QDebug>

#include <array>

// espeak-ng 1.51 opens a sound device through its audio library (pcaudiolib) in every output mode,
// even where the mode leaves audio out. Opening it connects to the sound server and waits without
// limit for a server that takes the connection but does not answer (a stopped PulseAudio), and it
// makes the server's 64 MiB shared-memory file. This engine never plays through that device, so
// the program defines the library's device factory itself, offering no device: the dynamic linker
// binds espeak-ng's call to this definition ahead of the library's. An espeak-ng that honours the
// output mode does not call it at all.
struct audio_object;
extern "C" audio_object* create_audio_device_object(const char*, const char*, const char*) {
    return nullptr;
}

namespace speech {
namespace {

constexpr int kBufferMilliseconds = 50;

// The sink of the synthesis under way; only touched while the engine is held.
const Synthesizer::Sink* currentSink = nullptr;
bool currentSinkStopped = false;

int OnEngineSamples(short* samples, int count, espeak_EVENT*) {
    if (samples == nullptr || count <= 0) {
        return 0;
    }
    if (!(*currentSink)(samples, count)) {
        currentSinkStopped = true;
        return 1;
    }
    return 0;
}

QByteArray StatusMessage(espeak_ng_STATUS status) {
    std::array<char, 512> message{};
    espeak_ng_GetStatusCodeMessage(status, message.data(), message.size());
    return QByteArray(message.data());
}

// The engine's data and its output in synchronous retrieval mode, without a sound device; the
// sample rate, or 0 (logged) when the engine cannot start.
int StartEngine() {
    espeak_ng_InitializePath(nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    espeak_ng_STATUS status = espeak_ng_Initialize(&context);
    espeak_ng_ClearErrorContext(&context);
    if (status == ENS_OK) {
        status =
            espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, kBufferMilliseconds, nullptr);
    }
    if (status != ENS_OK) {
        qWarning("Cannot start the speech engine espeak-ng: %s", StatusMessage(status).constData());
        return 0;
    }
    return espeak_ng_GetSampleRate();
}

QStringList ListInstalledVoices() {
    QStringList identifiers;
    const espeak_VOICE** voices = espeak_ListVoices(nullptr);
    for (int i = 0; voices != nullptr && voices[i] != nullptr; ++i) {
        identifiers.append(QString::fromUtf8(voices[i]->identifier));
    }
    return identifiers;
}

} // namespace

Synthesizer* Synthesizer::Instance() {
    // Started once and kept for the whole run: voices may still be ending while static objects
    // are destroyed, and espeak-ng cannot be restarted anyway.
    static Synthesizer* const engine = []() -> Synthesizer* {
        const int sampleRate = StartEngine();
        if (sampleRate <= 0) {
            return nullptr;
        }
        espeak_SetSynthCallback(OnEngineSamples);
        return new Synthesizer(sampleRate, ListInstalledVoices());
    }();
    return engine;
}

Synthesizer::Synthesizer(int sampleRate, QStringList installedVoices)
    : format_{sampleRate, 1, 16}, installedVoices_(std::move(installedVoices)) {}

void Synthesizer::acquire(Turn turn) {
    std::unique_lock lock(turnMutex_);
    const bool immediate = turn == Turn::Immediate;
    if (immediate) {
        ++immediateWaiting_;
    }
    turnChanged_.wait(lock, [&] {
        return !busy_ && (immediate || (immediateWaiting_ == 0 && priorities_ == 0));
    });
    if (immediate) {
        --immediateWaiting_;
    }
    busy_ = true;
}

void Synthesizer::release() {
    {
        const std::lock_guard lock(turnMutex_);
        busy_ = false;
    }
    turnChanged_.notify_all();
}

Synthesizer::Priority::Priority(Synthesizer& engine) : engine_(engine) {
    const std::lock_guard lock(engine_.turnMutex_);
    ++engine_.priorities_;
}

Synthesizer::Priority::~Priority() {
    {
        const std::lock_guard lock(engine_.turnMutex_);
        --engine_.priorities_;
    }
    engine_.turnChanged_.notify_all();
}

bool Synthesizer::synthesize(const Job& job, Turn turn, const Sink& sink) {
    acquire(turn);
    bool done = false;
    if (job.voice != currentVoice_) {
        currentVoice_.clear();
        if (espeak_SetVoiceByName(job.voice.constData()) == EE_OK) {
            currentVoice_ = job.voice;
        } else {
            qWarning("espeak-ng cannot load the voice %s", job.voice.constData());
        }
    }
    if (!currentVoice_.isEmpty()) {
        espeak_SetParameter(espeakRATE, job.wordsPerMinute, 0);
        const QByteArray text = job.text.toUtf8();
        unsigned flags = espeakCHARS_UTF8;
        flags |= job.markup ? espeakSSML : 0u;
        flags |= job.endPause ? espeakENDPAUSE : 0u;
        currentSink = &sink;
        currentSinkStopped = false;
        const espeak_ERROR result = espeak_Synth(text.constData(), size_t(text.size()) + 1, 0,
                                                 POS_CHARACTER, 0, flags, nullptr, nullptr);
        done = result == EE_OK && !currentSinkStopped;
        currentSink = nullptr;
        if (job.markup) {
            // Markup may switch voices; load the next voice afresh.
            currentVoice_.clear();
        }
    }
    release();
    return done;
}

} // namespace speech
