// Splitting mixed Chinese and English text into runs that each voice reads in its own language.
#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace speech {

enum class Script {
    Han,   // Chinese characters: read by the Mandarin voice
    Other, // Latin and every other letter: read by the English voice
};

struct ScriptRun {
    Script script;
    QString text;
    friend bool operator==(const ScriptRun&, const ScriptRun&) = default;
};

// Consecutive runs of Han and other letters. Digits, spaces and punctuation belong to the run
// before them (at the start of the text to the first run), so that numbers inside Chinese are read
// in Chinese and a full stop after an English word ends the English. A text without letters is
// one Han run. Full-width punctuation and letters in other runs become their ASCII forms, which the
// English voice understands.
std::vector<ScriptRun> SplitScriptRuns(QStringView text);

} // namespace speech
