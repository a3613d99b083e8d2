// Renderings with the real engine in tests: a voice's rendering of a text into a wave file, and
// espeak-ng's own rendering of the same text to compare it with.
#pragma once

#include "WaveReader.h"
#include "speech/SpeechService.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace testing {

// `voice`'s rendering of `text` into the wave file `path`; none when the rendering failed.
inline std::optional<Wave> RenderToWave(speech::Voice& voice, const QString& path,
                                        const QString& text,
                                        speech::TextKind kind = speech::TextKind::Plain) {
    if (!voice.renderToFile(path, text, kind)) {
        return std::nullopt;
    }
    return ReadWave(path);
}

inline bool HaveEspeakNgProgram() {
    return !QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty();
}

// `espeak-ng -w` with `espeakVoice` at `wordsPerMinute`, reading `text` from a file in `folder`.
inline std::optional<Wave> EspeakNgRendering(const QString& folder, const QString& espeakVoice,
                                             const QString& text, int wordsPerMinute = 175) {
    const QString input = folder + QStringLiteral("/espeak-ng-input.txt");
    const QString output = folder + QStringLiteral("/espeak-ng.wav");
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(text.toUtf8()) != text.toUtf8().size()) {
        return std::nullopt;
    }
    file.close();
    QProcess process;
    process.start(QStringLiteral("espeak-ng"),
                  {QStringLiteral("-v"), espeakVoice, QStringLiteral("-s"),
                   QString::number(wordsPerMinute), QStringLiteral("-w"), output,
                   QStringLiteral("-f"), input});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        return std::nullopt;
    }
    return ReadWave(output);
}

} // namespace testing
