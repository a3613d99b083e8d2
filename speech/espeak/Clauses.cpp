// Clause boundaries for synthesis, matching where espeak-ng itself pauses.
#include "speech/espeak/Clauses.h"

#include <QChar>
#include <QStringView>

namespace speech {
namespace {

// Full-width pauses close a clause wherever they stand, with no look at the next character,
// because Chinese puts no space after them.
bool IsChinesePause(QChar c) {
    return QStringView(u"。！？；，、：…").contains(c);
}

bool IsAsciiPause(QChar c) {
    return QStringView(u".!?;:,").contains(c);
}

bool IsClosingQuote(QChar c) {
    return QStringView(u"\"')]”’」』》〉）】").contains(c);
}

// An ASCII pause closes only at the end of the text or before a space, a closing quote or any
// non-ASCII character. So "3.14" stays whole, while "OK.你好" closes after the full stop.
bool ClosesClause(QStringView text, qsizetype i) {
    const QChar c = text[i];
    if (IsChinesePause(c)) {
        return true;
    }
    if (!IsAsciiPause(c)) {
        return false;
    }
    if (i + 1 == text.size()) {
        return true;
    }
    const QChar next = text[i + 1];
    return next.isSpace() || IsClosingQuote(next) || next.unicode() > 0x7F;
}

qsizetype SkipWhitespace(QStringView text, qsizetype i) {
    while (i < text.size() && text[i].isSpace()) {
        ++i;
    }
    return i;
}

bool IsParagraphBreak(QStringView whitespace) {
    return whitespace.count(u'\n') >= 2;
}

// Whether the character that ends just before `i` is a Chinese character.
bool HanBefore(QStringView text, qsizetype i) {
    char32_t c = text[i - 1].unicode();
    if (text[i - 1].isLowSurrogate() && i >= 2 && text[i - 2].isHighSurrogate()) {
        c = QChar::surrogateToUcs4(text[i - 2], text[i - 1]);
    }
    return QChar::script(c) == QChar::Script_Han;
}

// Whether a clause without punctuation may be cut before `i`: at a space or after a Chinese
// character.
bool IsCutPoint(QStringView text, qsizetype i) {
    // Never cuts between the two halves of a surrogate pair.
    return text[i].isSpace() || (HanBefore(text, i) && !text[i].isLowSurrogate());
}

// A place to cut a clause that has no punctuation, looking back from `i`; `from` when none.
qsizetype CutPointBefore(QStringView text, qsizetype from, qsizetype i) {
    // Tries `i` down to `from + 1`, so a cut never leaves an empty clause.
    for (qsizetype j = i; j > from; --j) {
        if (IsCutPoint(text, j)) {
            return j;
        }
    }
    return from;
}

} // namespace

// At exactly kMaxClauseLength characters it looks back for a cut point. If there is none, each
// later character is tried, and the clause ends at the first space or Han boundary. Every `from`
// below the text size gives an end beyond `from`.
qsizetype ClauseEnd(QStringView text, qsizetype from) {
    for (qsizetype i = from; i < text.size(); ++i) {
        if (ClosesClause(text, i)) {
            qsizetype end = i + 1;
            // A run such as "?!”" is taken whole, so the closing quote is not left to start the
            // next clause.
            while (end < text.size() && (IsChinesePause(text[end]) || IsAsciiPause(text[end]) ||
                                         IsClosingQuote(text[end]))) {
                ++end;
            }
            return SkipWhitespace(text, end);
        }
        if (text[i].isSpace()) {
            const qsizetype end = SkipWhitespace(text, i);
            // Whitespace at the very start of a clause stays in it, and does not end an empty
            // clause.
            if (i > from && IsParagraphBreak(text.mid(i, end - i))) {
                return end;
            }
        }
        const qsizetype length = i - from;
        if (length == kMaxClauseLength) {
            const qsizetype cut = CutPointBefore(text, from, i);
            if (cut > from) {
                return SkipWhitespace(text, cut);
            }
        } else if (length > kMaxClauseLength && IsCutPoint(text, i)) {
            return SkipWhitespace(text, i);
        }
    }
    // With no boundary left, the rest of the text is one clause; `from` at the end gives the end.
    return text.size();
}

bool EndsWithPause(QStringView text) {
    qsizetype end = text.size();
    // Trailing whitespace is set aside first, so that two newlines in it count as a paragraph
    // break.
    while (end > 0 && text[end - 1].isSpace()) {
        --end;
    }
    if (IsParagraphBreak(text.mid(end))) {
        return true;
    }
    // Closing quotes are looked through, so "Yes.”" ends with a pause.
    while (end > 0 && IsClosingQuote(text[end - 1])) {
        --end;
    }
    return end > 0 && (IsChinesePause(text[end - 1]) || IsAsciiPause(text[end - 1]));
}

} // namespace speech
