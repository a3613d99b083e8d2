// The voice's queue, its thread and the way a text becomes engine jobs: clause by clause, and in
// mixed voices script run by script run.
#include "speech/espeak/EspeakVoice.h"

#include "speech/audio/WaveFileOutput.h"
#include "speech/espeak/Clauses.h"
#include "speech/espeak/ScriptRuns.h"
#include "speech/espeak/SpeechRate.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <optional>

namespace speech {
namespace {

std::optional<QString> ReadTextFile(const QString& path, const TextFileDecoder& decode) {
    QFile file(path);
    // The isFile check rejects directories and missing paths before open. A read error also counts
    // as unreadable.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return decode(bytes);
}

struct Piece {
    // The engine voice name that reads `text`.
    QByteArray voice;
    QString text;
};

// The pieces of one clause, each for the voice that reads its script.
std::vector<Piece> PiecesOf(const CatalogueVoice& voice, QStringView clause) {
    // A voice without an English partner reads the whole clause itself, with no splitting and no
    // punctuation mapping.
    if (voice.englishVoice.isEmpty()) {
        return {{voice.voice, clause.toString()}};
    }
    std::vector<Piece> pieces;
    for (ScriptRun& run : SplitScriptRuns(clause)) {
        pieces.push_back(
            {run.script == Script::Han ? voice.voice : voice.englishVoice, std::move(run.text)});
    }
    return pieces;
}

// Nothing to say: only spaces of any kind, full-width ones included.
bool IsAllWhitespace(const QString& text) {
    // An empty text counts as all whitespace, so empty pieces are dropped too.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

} // namespace

EspeakVoice::EspeakVoice(Synthesizer& engine, std::vector<CatalogueVoice> voices,
                         std::shared_ptr<PcmOutput> audio, TextFileDecoder decodeTextFile)
    : engine_(engine), voices_(std::move(voices)), decodeTextFile_(std::move(decodeTextFile)),
      eventContext_(std::make_unique<QObject>()), audio_(std::move(audio)) {
    // Without any catalogue voice the engine's own default voice speaks.
    voice_ = voices_.empty() ? CatalogueVoice{{}, "default", {}, {}, {}, {}} : voices_.front();
    worker_ = std::thread([this] { runQueue(); });
}

EspeakVoice::~EspeakVoice() {
    // stop first clears the queue and interrupts the output under way, so that join does not wait
    // for a long request to finish.
    stop();
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    worker_.join();
    // Events still on their way are dropped with their context.
    eventContext_.reset();
}

bool EspeakVoice::setVoice(const QString& tokenId) {
    // voices_ is const, so it is searched without the lock. Requests already made keep the voice
    // they copied.
    const auto found = std::find_if(voices_.cbegin(), voices_.cend(),
                                    [&](const CatalogueVoice& v) { return v.id == tokenId; });
    if (found == voices_.cend()) {
        return false;
    }
    const std::lock_guard lock(mutex_);
    voice_ = *found;
    return true;
}

bool EspeakVoice::speak(const QString& text, TextKind kind) {
    lastError_ = SpeechError::None;
    // The text file is read before the sound server is prepared, so an unreadable file fails
    // without touching audio.
    std::optional<Request> request = makeRequest(text, kind, audio_);
    if (!request) {
        return fail(SpeechError::UnreadableTextFile);
    }
    if (!audio_->prepare()) {
        return fail(audio_->failure());
    }
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(*request));
    }
    changed_.notify_all();
    return true;
}

void EspeakVoice::stop() {
    // Raised first, so that the request under way sees the stop in its next check. A request made
    // before this, but queued after it, returns Stopped at once.
    ++generation_;
    std::shared_ptr<PcmOutput> speaking;
    {
        const std::lock_guard lock(mutex_);
        queue_.clear();
        speaking = speaking_;
    }
    changed_.notify_all();
    if (speaking) {
        // Interrupted outside the lock, so an output that is waiting cannot hold up the mutex.
        speaking->interrupt();
    }
}

bool EspeakVoice::renderToFile(const QString& path, const QString& text, TextKind kind,
                               RenderProgress progress) {
    lastError_ = SpeechError::None;
    // The file rendering uses no queue. A failed rendering discards the file, and a kept file is
    // only one that complete() accepted.
    const std::shared_ptr<WaveFileOutput> file = WaveFileOutput::Create(path, engine_.format());
    if (!file) {
        return fail(SpeechError::FileNotWritable);
    }
    file->setProgressHandler(std::move(progress));
    const std::optional<Request> request = makeRequest(text, kind, file);
    if (!request) {
        file->discard();
        return fail(SpeechError::UnreadableTextFile);
    }
    // Only a rendering of the whole text, completed in the file, counts: a stopped or cancelled
    // one and a full disk fail it alike.
    if (renderNow(*request) != Outcome::Done) {
        file->discard();
        return fail(file->failure());
    }
    return file->complete() || fail(SpeechError::FileNotWritable);
}

bool EspeakVoice::fail(SpeechError reason) {
    lastError_ = reason;
    return false;
}

std::optional<EspeakVoice::Request> EspeakVoice::makeRequest(const QString& text, TextKind kind,
                                                             std::shared_ptr<PcmOutput> output) {
    Request request;
    if (kind == TextKind::FileName) {
        std::optional<QString> content = ReadTextFile(text, decodeTextFile_);
        if (!content) {
            return std::nullopt;
        }
        request.text = std::move(*content);
    } else {
        request.text = text;
    }
    request.markup = kind == TextKind::Markup;
    request.output = std::move(output);
    // Captured now, so that any stop after this call aborts the request.
    request.generation = generation_.load();
    const std::lock_guard lock(mutex_);
    request.voice = voice_;
    return request;
}

EspeakVoice::Outcome EspeakVoice::renderNow(const Request& request) {
    {
        const std::lock_guard lock(mutex_);
        // Counted in running_ so that waitUntilDone waits for file renderings too.
        ++running_;
    }
    const Outcome outcome = render(request, false);
    {
        const std::lock_guard lock(mutex_);
        --running_;
    }
    changed_.notify_all();
    return outcome;
}

void EspeakVoice::waitUntilDone(int milliseconds) {
    std::unique_lock lock(mutex_);
    const auto idle = [this] { return queue_.empty() && running_ == 0; };
    // A negative time waits without limit. Either way the call returns without saying whether the
    // voice went idle.
    if (milliseconds < 0) {
        changed_.wait(lock, idle);
    } else {
        changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), idle);
    }
}

bool EspeakVoice::setRate(int rate) {
    if (rate < kSlowestRate || rate > kFastestRate) {
        return false;
    }
    // Read again for each engine job, so a new rate acts from the next clause or piece.
    rate_.store(rate);
    return true;
}

void EspeakVoice::setEventHandler(EventHandler handler) {
    const std::lock_guard lock(mutex_);
    eventHandler_ = std::move(handler);
}

void EspeakVoice::runQueue() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || !queue_.empty(); });
        // Checked before the queue, so requests left at quit are not spoken.
        if (quit_) {
            return;
        }
        const Request request = std::move(queue_.front());
        queue_.pop_front();
        // Set before the lock is released, so that stop can interrupt this output while it
        // renders.
        speaking_ = request.output;
        ++running_;
        lock.unlock();

        const Outcome outcome = render(request, true);

        lock.lock();
        if (outcome == Outcome::OutputFailed) {
            // The rest would fail the same way; each later request tries the output afresh.
            std::erase_if(queue_, [&](const Request& r) { return r.output == request.output; });
        }
        speaking_.reset();
        --running_;
        changed_.notify_all();
    }
}

EspeakVoice::Outcome EspeakVoice::render(const Request& request, bool queued) {
    const quint64 generation = request.generation;
    const PcmOutput::StopCheck stopped = [this, generation] {
        return generation_.load() != generation;
    };
    if (stopped()) {
        return Outcome::Stopped;
    }
    // A begin that fails because of a stop posts nothing. Only a queued request reports the
    // failure, since renderToFile returns its own error.
    if (!request.output->begin(stopped)) {
        if (stopped()) {
            return Outcome::Stopped;
        }
        if (queued) {
            post(SpeechEventKind::SpeechFailed, request.output->failure());
        }
        return Outcome::OutputFailed;
    }
    post(SpeechEventKind::StreamStart);
    const Outcome outcome = synthesizeText(request, stopped);
    // end is called after every successful begin, whatever the outcome; a stopped request still
    // posts StreamEnd.
    request.output->end(stopped);
    if (queued && outcome == Outcome::OutputFailed) {
        post(SpeechEventKind::SpeechFailed, request.output->failure());
    } else {
        post(SpeechEventKind::StreamEnd);
    }
    return outcome;
}

EspeakVoice::Outcome EspeakVoice::synthesizeText(const Request& request,
                                                 const PcmOutput::StopCheck& stopped) {
    PcmOutput& output = *request.output;
    // An output that is not paced, such as a file, holds a Priority for the whole text. Speech
    // that is paced then waits between engine jobs until the rendering finishes.
    const Synthesizer::Turn turn =
        output.paced() ? Synthesizer::Turn::Paced : Synthesizer::Turn::Immediate;
    std::optional<Synthesizer::Priority> priority;
    if (turn == Synthesizer::Turn::Immediate) {
        priority.emplace(engine_);
    }
    bool outputFailed = false;
    const Synthesizer::Sink sink = [&](const qint16* samples, qsizetype count) {
        if (output.write(samples, count, stopped)) {
            return true;
        }
        // A write that fails because of a stop is not an output failure.
        outputFailed = !stopped();
        return false;
    };
    const auto run = [&](Synthesizer::Job job) {
        job.wordsPerMinute = WordsPerMinute(rate_.load(), request.voice.rates);
        if (engine_.synthesize(job, turn, sink)) {
            return Outcome::Done;
        }
        if (outputFailed) {
            return Outcome::OutputFailed;
        }
        // When the engine fails with neither an output failure nor a stop (for instance a voice
        // that will not load), the piece is skipped and speaking goes on.
        return stopped() ? Outcome::Stopped : Outcome::Done;
    };

    if (request.markup) {
        // Markup is one engine job with markup and end pause on, so progress only jumps from 0 to
        // 1 of 1.
        output.reached(0, 1);
        const Outcome outcome = run({request.voice.voice, request.text, 0, true, true});
        output.reached(1, 1);
        return outcome;
    }
    const QStringView text(request.text);
    for (qsizetype from = 0; from < text.size();) {
        output.reached(from, text.size());
        const qsizetype end = ClauseEnd(text, from);
        std::vector<Piece> pieces = PiecesOf(request.voice, text.mid(from, end - from));
        std::erase_if(pieces, [](const Piece& piece) { return IsAllWhitespace(piece.text); });
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // A piece that runs straight on into the next one keeps no pause at its end.
            const bool last = end == text.size() && i + 1 == pieces.size();
            const bool endPause = last || EndsWithPause(pieces[i].text);
            const Outcome outcome =
                run({pieces[i].voice, std::move(pieces[i].text), 0, false, endPause});
            if (outcome != Outcome::Done) {
                return outcome;
            }
        }
        from = end;
    }
    output.reached(text.size(), text.size());
    return Outcome::Done;
}

void EspeakVoice::post(SpeechEventKind kind, SpeechError reason) {
    // Qt runs the lambda on the thread of eventContext_, which is the creating thread. The handler
    // is copied under the lock and called outside it, so it may call back into the voice.
    QMetaObject::invokeMethod(
        eventContext_.get(),
        [this, kind, reason] {
            EventHandler handler;
            {
                const std::lock_guard lock(mutex_);
                handler = eventHandler_;
            }
            if (handler) {
                handler(kind, reason);
            }
        },
        Qt::QueuedConnection);
}

} // namespace speech
