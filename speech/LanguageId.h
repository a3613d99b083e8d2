// The user-interface language as a Windows language id, read from the POSIX locale.
//
// Voice descriptions are keyed by these ids ("804" for Chinese (PRC), "409" for English (US)).
#pragma once

#include <QString>

namespace speech {

// Language id of a locale name such as "zh_CN.UTF-8", "en_GB" or "de"; a known language in an
// unknown territory gets the language's main id; anything else (including "C") gets 0x0409.
quint16 LanguageIdForLocaleName(const QString& localeName);

} // namespace speech
