// Private-profile ini files: "[section]" headers and "key=value" lines, stored as GBK text (or,
// in a file that starts with a UTF-16 or UTF-8 byte-order mark, in that encoding). A line ends at
// "\r\n", "\n" or a lone "\r".
//
// Section and key names match case-insensitively and are trimmed; a value is trimmed and one pair
// of matching surrounding quotes (" or ') is removed. A missing file, section or key reads as the
// default, without its trailing blanks.
#pragma once

#include <QString>

namespace toolkit {

inline constexpr int kProfileBufferSize = 10240;

// Reads a value through a buffer of `bufferSize` bytes: at most bufferSize - 1 bytes of the value's
// GBK form come back, in whole characters (a double-byte character that does not fit is left out).
QString GetProfileString(const QString& section, const QString& key, const QString& defaultValue,
                         const QString& file, int bufferSize = kProfileBufferSize);

// Reads the whole value, however long.
QString GetProfileStringWhole(const QString& section, const QString& key,
                              const QString& defaultValue, const QString& file);

// Replaces the value (adding the section or key where missing) and keeps every other line.
// Creates the file but never its folder. The file is replaced atomically, keeps its encoding, mode
// and (for root) owner, and is not rewritten when it already holds the value. Returns false,
// leaving the old file as it was, when the file is read-only by its mode (no write permission for
// anyone, which holds for root too), could not be written, or the names or value cannot be stored
// (a line break, "=" in the key, "]" in the section).
bool WriteProfileString(const QString& section, const QString& key, const QString& value,
                        const QString& file);

} // namespace toolkit
