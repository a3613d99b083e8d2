// The fake speech service: recorded calls, fixed speaking time, events through QTimer.
#include "fakes/FakeSpeechService.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <algorithm>

namespace fakes {
namespace {

using speech::SpeechError;
using speech::SpeechEventKind;

// A 16-bit PCM wave file in `format` holding `frames` silent frames.
bool WriteSilentWave(const QString& path, const speech::AudioFormat& format, qsizetype frames) {
    // Writes the 44-byte header before the silence: with 2 channels of 16 bits a frame is 4 bytes,
    // so 10 frames give a data size of 40 and a RIFF size of 36 + 40 = 76.
    const int bytesPerFrame = format.channels * format.bitsPerSample / 8;
    const quint32 dataSize = quint32(frames * bytesPerFrame);
    QByteArray bytes;
    const auto add16 = [&bytes](quint16 value) {
        char little[2];
        qToLittleEndian(value, little);
        bytes.append(little, 2);
    };
    const auto add32 = [&bytes](quint32 value) {
        char little[4];
        qToLittleEndian(value, little);
        bytes.append(little, 4);
    };
    bytes.append("RIFF");
    add32(36 + dataSize);
    bytes.append("WAVEfmt ");
    add32(16);
    add16(1); // PCM
    add16(quint16(format.channels));
    add32(quint32(format.sampleRate));
    add32(quint32(format.sampleRate * bytesPerFrame));
    add16(quint16(bytesPerFrame));
    add16(quint16(format.bitsPerSample));
    bytes.append("data");
    add32(dataSize);
    bytes.append(QByteArray(dataSize, '\0'));
    // QSaveFile writes to a temporary file and puts it at path only on commit, so a failed write
    // leaves no partial file there.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

// A deadline of 0 has already expired, so a new voice reports that it is not speaking.
FakeVoice::FakeVoice(FakeSpeechService& service) : service_(service), speakingUntil_(0) {
    service_.voice_ = this;
}

FakeVoice::~FakeVoice() {
    // Clears the service's pointer only if it still names this voice, since a newer voice may have
    // taken its place.
    if (service_.voice_ == this) {
        service_.voice_ = nullptr;
    }
}

bool FakeVoice::setVoice(const QString& tokenId) {
    setVoiceCalls.append(tokenId);
    return !service_.setVoiceFails;
}

QString FakeVoice::selectedVoice() const {
    return setVoiceCalls.isEmpty() ? QString() : setVoiceCalls.last();
}

bool FakeVoice::setRate(int rate) {
    rateCalls.push_back(rate);
    if (service_.setRateFails) {
        return false;
    }
    rate_ = rate;
    return true;
}

bool FakeVoice::fail(SpeechError reason) {
    lastError_ = reason;
    return false;
}

bool FakeVoice::speak(const QString& text, speech::TextKind kind) {
    speakCalls.push_back({text, kind});
    // Cleared on each call so lastError_ reflects only this call's failure.
    lastError_ = SpeechError::None;
    if (service_.speakFails) {
        return fail(service_.speakError);
    }
    // Requests queue behind the speech under way.
    const qint64 start = std::max<qint64>(speakingUntil_.remainingTime(), 0);
    const std::optional<SpeechError> breaksOff = service_.speechBreaksOff;
    // A speech that breaks off lasts half the time and ends with SpeechFailed instead of
    // StreamEnd: 100 ms puts the failure at start + 50.
    const qint64 lasting = service_.speakingMilliseconds / (breaksOff ? 2 : 1);
    speakingUntil_ = QDeadlineTimer(start + lasting);
    scheduleEvent(SpeechEventKind::StreamStart, start);
    if (breaksOff) {
        scheduleEvent(SpeechEventKind::SpeechFailed, start + lasting, *breaksOff);
    } else {
        scheduleEvent(SpeechEventKind::StreamEnd, start + lasting);
    }
    return true;
}

void FakeVoice::stop() {
    ++stopCalls;
    if (isSpeaking()) {
        // An expired deadline makes isSpeaking false at once.
        speakingUntil_ = QDeadlineTimer(0);
        // Replacing the context object destroys the old one, which cancels every single-shot still
        // bound to it, so the pending end or failure never arrives; a fresh StreamEnd is sent in
        // its place.
        timerContext_ = std::make_unique<QObject>();
        scheduleEvent(SpeechEventKind::StreamEnd, 0);
    }
}

void FakeVoice::waitUntilDone(int milliseconds) {
    waitCalls.push_back(milliseconds);
    // A negative limit waits out the whole speech; msleep blocks the thread, so no events are
    // delivered during the wait.
    qint64 wait = std::max<qint64>(speakingUntil_.remainingTime(), 0);
    if (milliseconds >= 0) {
        wait = std::min<qint64>(wait, milliseconds);
    }
    QThread::msleep(static_cast<unsigned long>(wait));
}

bool FakeVoice::isSpeaking() const {
    return !speakingUntil_.hasExpired();
}

bool FakeVoice::renderToFile(const QString& path, const QString& text, speech::TextKind kind,
                             speech::RenderProgress progress) {
    renderCalls.push_back({path, text, kind});
    lastError_ = SpeechError::None;
    // A missing folder or the switch fails first, then speakFails, each with its own reason.
    if (service_.fileCannotBeCreated || !QFileInfo(path).absoluteDir().exists()) {
        return fail(SpeechError::FileNotWritable);
    }
    if (service_.speakFails) {
        return fail(service_.speakError);
    }
    // The events arrive through the event loop once the rendering has returned.
    scheduleEvent(SpeechEventKind::StreamStart, 0);
    scheduleEvent(SpeechEventKind::StreamEnd, 0);
    // The file gets one silent frame per character of text.
    const qsizetype length = text.size();
    // A progress callback that returns false at either call fails the render.
    if (progress && (!progress(0, length) || !progress(length, length))) {
        return fail(SpeechError::FileNotWritable);
    }
    if (service_.fileIncomplete || !WriteSilentWave(path, FakeSpeechService::kFileFormat, length)) {
        return fail(SpeechError::FileNotWritable);
    }
    return true;
}

void FakeVoice::setEventHandler(EventHandler handler) {
    handler_ = std::move(handler);
}

void FakeVoice::emitEvent(SpeechEventKind kind, SpeechError reason) {
    // A copy: the handler may destroy this voice (a target that recreates the speech object).
    const EventHandler handler = handler_;
    if (handler) {
        handler(kind, reason);
    }
}

QString FakeVoice::lastSpokenText() const {
    return speakCalls.empty() ? QString() : speakCalls.back().text;
}

void FakeVoice::scheduleEvent(SpeechEventKind kind, qint64 inMilliseconds, SpeechError reason) {
    // Bound to timerContext_ so that stop can drop callbacks still waiting by replacing it.
    QTimer::singleShot(std::chrono::milliseconds(inMilliseconds), timerContext_.get(),
                       [this, kind, reason] { emitEvent(kind, reason); });
}

std::unique_ptr<speech::Voice> FakeSpeechService::createVoice() {
    // voicesCreated_ counts only successful creations.
    if (createVoiceFails) {
        return nullptr;
    }
    ++voicesCreated_;
    return std::make_unique<FakeVoice>(*this);
}

std::optional<std::vector<speech::VoiceToken>> FakeSpeechService::voiceTokens() {
    if (enumerationFails) {
        return std::nullopt;
    }
    return tokens;
}

void FakeSpeechService::addVoice(const QString& id, const QString& defaultDescription,
                                 const QMap<QString, QString>& byLanguage) {
    speech::VoiceToken token{id, byLanguage, true};
    // The default description is stored in the same map as the per-language ones, under QString().
    token.descriptions.insert(QString(), defaultDescription);
    tokens.push_back(std::move(token));
}

} // namespace fakes
