// The fake speech service: recorded calls, fixed speaking time, events through QTimer.
#include "fakes/FakeSpeechService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <algorithm>

namespace fakes {

using speech::AudioFormat;
using speech::OutputStream;

bool FakeOutputStream::complete() {
    if (onComplete_ && !onComplete_()) {
        return false;
    }
    if (!waveFile_) {
        return true;
    }
    const int bytesPerSample = format_.channels * format_.bitsPerSample / 8;
    const quint32 dataSize = quint32(spokenCharacters_ * bytesPerSample);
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
    add16(quint16(format_.channels));
    add32(quint32(format_.sampleRate));
    add32(quint32(format_.sampleRate * bytesPerSample));
    add16(quint16(bytesPerSample));
    add16(quint16(format_.bitsPerSample));
    bytes.append("data");
    add32(dataSize);
    bytes.append(QByteArray(dataSize, '\0'));
    QFile file(name_);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

FakeVoice::FakeVoice(FakeSpeechService& service)
    : service_(service), output_(std::make_shared<FakeOutputStream>(
                             QStringLiteral("speakers"), FakeSpeechService::kSpeakerFormat)),
      speakingUntil_(0) {
    service_.voice_ = this;
}

FakeVoice::~FakeVoice() {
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

bool FakeVoice::speak(const std::optional<QString>& text, unsigned flags) {
    speakCalls.push_back({text, flags, output_->name()});
    lastError_ = service_.speakFails ? service_.speakError : speech::SpeechError::None;
    if (service_.speakFails) {
        return false;
    }
    if ((flags & speech::kSpeakPurgeBeforeSpeak) && isSpeaking()) {
        speakingUntil_ = QDeadlineTimer(0);
        timerContext_ = std::make_unique<QObject>();
        scheduleEvent(speech::kStreamEnd, 0);
    }
    if (!text) {
        return true;
    }
    if (flags & speech::kSpeakAsync) {
        // Requests queue behind the speech under way.
        const qint64 start = std::max<qint64>(speakingUntil_.remainingTime(), 0);
        const std::optional<speech::SpeechError> breaksOff = service_.speechBreaksOff;
        const qint64 lasting = service_.speakingMilliseconds / (breaksOff ? 2 : 1);
        speakingUntil_ = QDeadlineTimer(start + lasting);
        scheduleEvent(speech::kStreamStart, start);
        if (breaksOff) {
            scheduleEvent(speech::kSpeechFailed, start + lasting, *breaksOff);
        } else {
            scheduleEvent(speech::kStreamEnd, start + lasting);
        }
    } else {
        // Rendered at once, reporting the start and the end of the text to a wave file's progress
        // handler, which may cancel it; the events arrive through the event loop afterwards.
        scheduleEvent(speech::kStreamStart, 0);
        scheduleEvent(speech::kStreamEnd, 0);
        const qsizetype length = text->size();
        output_->addSpokenCharacters(length);
        if (!output_->reportProgress(0, length) || !output_->reportProgress(length, length)) {
            return false;
        }
    }
    return true;
}

void FakeVoice::waitUntilDone(int milliseconds) {
    waitCalls.push_back(milliseconds);
    qint64 wait = std::max<qint64>(speakingUntil_.remainingTime(), 0);
    if (milliseconds >= 0) {
        wait = std::min<qint64>(wait, milliseconds);
    }
    QThread::msleep(static_cast<unsigned long>(wait));
}

bool FakeVoice::isSpeaking() const {
    return !speakingUntil_.hasExpired();
}

bool FakeVoice::setRate(int rate) {
    rateCalls.push_back(rate);
    if (service_.setRateFails) {
        return false;
    }
    rate_ = rate;
    return true;
}

std::shared_ptr<OutputStream> FakeVoice::outputStream() {
    if (service_.outputUnreadable) {
        return nullptr;
    }
    return output_;
}

std::shared_ptr<OutputStream> FakeVoice::bindWaveFile(const QString& path,
                                                      const AudioFormat& format) {
    waveBinds.push_back({path, format});
    if (service_.bindFails || !QFileInfo(path).absoluteDir().exists()) {
        return nullptr;
    }
    // The stream may outlive this voice, not the service.
    FakeSpeechService& service = service_;
    auto stream = std::make_shared<FakeOutputStream>(
        path, format,
        [&service, path] {
            if (FakeVoice* voice = service.voice()) {
                voice->waveCompletions.push_back({path, voice->outputName()});
            }
            return !service.waveFileIncomplete;
        },
        [&service, path] {
            if (FakeVoice* voice = service.voice()) {
                voice->waveDiscards.push_back(path);
            }
        });
    stream->writeWaveFileOnCompletion();
    return stream;
}

bool FakeVoice::setOutput(std::shared_ptr<OutputStream> stream) {
    auto fake = std::dynamic_pointer_cast<FakeOutputStream>(stream);
    setOutputCalls.push_back(fake ? fake->name() : QString());
    if (service_.setOutputFails || !fake) {
        return false;
    }
    output_ = std::move(fake);
    return true;
}

void FakeVoice::setEventHandler(EventHandler handler) {
    handler_ = std::move(handler);
}

void FakeVoice::emitEvent(int eventId, speech::SpeechError reason) {
    // A copy: the handler may destroy this voice (a target that recreates the speech object).
    const EventHandler handler = handler_;
    if (handler) {
        handler(eventId, reason);
    }
}

QString FakeVoice::lastSpokenText() const {
    for (auto it = speakCalls.rbegin(); it != speakCalls.rend(); ++it) {
        if (it->text) {
            return *it->text;
        }
    }
    return {};
}

int FakeVoice::purgeCount() const {
    return static_cast<int>(std::count_if(speakCalls.begin(), speakCalls.end(), [](const auto& c) {
        return !c.text && (c.flags & speech::kSpeakPurgeBeforeSpeak);
    }));
}

void FakeVoice::scheduleEvent(int eventId, qint64 inMilliseconds, speech::SpeechError reason) {
    QTimer::singleShot(std::chrono::milliseconds(inMilliseconds), timerContext_.get(),
                       [this, eventId, reason] { emitEvent(eventId, reason); });
}

std::unique_ptr<speech::Voice> FakeSpeechService::createVoice() {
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
    token.descriptions.insert(QString(), defaultDescription);
    tokens.push_back(std::move(token));
}

} // namespace fakes
