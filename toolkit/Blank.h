// Blanks as C's isspace knows them in the "C" locale, which the program's stored numbers and ini
// files were written against.
#pragma once

#include <QChar>

namespace toolkit {

// Space, tab, line feed, vertical tab, form feed and carriage return. Other spaces (the
// full-width U+3000, no-break spaces) are text, not blanks.
inline bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

} // namespace toolkit
