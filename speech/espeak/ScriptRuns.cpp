// Script runs: classify each character, let neutral characters follow their context.
#include "speech/espeak/ScriptRuns.h"

#include <QChar>
#include <QList>

#include <optional>

namespace speech {
namespace {

enum class CharClass { Han, Other, Neutral };

// Bopomofo counts as Han. Anything that is not a letter (digits, spaces, punctuation) is neutral
// and takes its context.
CharClass Classify(char32_t c) {
    const QChar::Script script = QChar::script(c);
    if (script == QChar::Script_Han || script == QChar::Script_Bopomofo) {
        return CharClass::Han;
    }
    return QChar::isLetter(c) ? CharClass::Other : CharClass::Neutral;
}

// Chinese punctuation that normalisation alone would not turn into what the English voice reads as
// a pause or a quote.
QString AsciiPunctuation(char32_t c) {
    switch (c) {
    case U'。':
        return QStringLiteral(". ");
    case U'，':
    case U'、':
        return QStringLiteral(", ");
    case U'！':
        return QStringLiteral("! ");
    case U'？':
        return QStringLiteral("? ");
    case U'；':
        return QStringLiteral("; ");
    case U'：':
        return QStringLiteral(": ");
    case U'《':
    case U'》':
    case U'〈':
    case U'〉':
    case U'「':
    case U'」':
    case U'『':
    case U'』':
        return QStringLiteral("\"");
    case U'【':
    case U'〔':
        return QStringLiteral("[");
    case U'】':
    case U'〕':
        return QStringLiteral("]");
    default:
        return {};
    }
}

QString ForEnglishVoice(const QString& text) {
    QString mapped;
    mapped.reserve(text.size());
    for (const char32_t c : QStringView(text).toUcs4()) {
        const QString ascii = AsciiPunctuation(c);
        if (!ascii.isEmpty()) {
            mapped += ascii;
        } else {
            mapped += QString::fromUcs4(&c, 1);
        }
    }
    // NFKC then turns full-width letters, digits and the remaining punctuation, such as "Ａ" or
    // "１", into their ASCII forms.
    return mapped.normalized(QString::NormalizationForm_KC);
}

} // namespace

std::vector<ScriptRun> SplitScriptRuns(QStringView text) {
    std::vector<ScriptRun> runs;
    // Neutral characters that come before any letter wait here.
    QString pending; // neutral characters before the first letter
    qsizetype i = 0;
    while (i < text.size()) {
        char32_t c = text[i].unicode();
        qsizetype width = 1;
        // A lone surrogate is taken as one character of its own.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        const QStringView character = text.mid(i, width);
        i += width;

        const CharClass charClass = Classify(c);
        if (charClass == CharClass::Neutral) {
            if (runs.empty()) {
                pending += character;
            } else {
                // Neutral characters after a letter join the run before them, so "中文123" stays one
                // Han run.
                runs.back().text += character;
            }
            continue;
        }
        const Script script = charClass == CharClass::Han ? Script::Han : Script::Other;
        if (runs.empty() || runs.back().script != script) {
            // Only the first run takes the pending prefix, so "12 abc中文" gives an Other run "12
            // abc" and a Han run "中文".
            runs.push_back({script, runs.empty() ? pending : QString()});
        }
        runs.back().text += character;
    }
    if (runs.empty() && !pending.isEmpty()) {
        // A text without letters becomes one Han run; an empty text gives no runs.
        runs.push_back({Script::Han, pending});
    }
    for (ScriptRun& run : runs) {
        if (run.script == Script::Other) {
            // Only runs for the English voice are mapped; Han runs keep their full-width
            // punctuation.
            run.text = ForEnglishVoice(run.text);
        }
    }
    return runs;
}

} // namespace speech
