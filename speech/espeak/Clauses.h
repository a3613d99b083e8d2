// Cutting text into clauses: the pieces a voice synthesizes one at a time, so that a stop, a rate
// change or a file rendering waiting for the engine act within a clause.
#pragma once

#include <QStringView>

namespace speech {

// A clause longer than this without punctuation is cut at a space or between Chinese characters.
inline constexpr qsizetype kMaxClauseLength = 160;

// The end (exclusive) of the clause that starts at `from`: after the punctuation that closes it
// with its closing quotes and the spaces after it, after a paragraph break (an empty line), or at a
// space or Chinese character about kMaxClauseLength characters on. ASCII punctuation closes a
// clause only before a space or the end of the text, so "3.14" and "1,000" stay whole.
qsizetype ClauseEnd(QStringView text, qsizetype from);

// Whether `text` ends with a pause of its own: closing punctuation or a paragraph break.
bool EndsWithPause(QStringView text);

} // namespace speech
