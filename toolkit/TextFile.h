// Reading a text file the user names: the window's import and the command line's -f share it.
#pragma once

#include <QString>

#include <variant>

namespace toolkit {

// The largest text file the program reads, in bytes. Larger (or endless) input is refused
// instead of exhausting memory. 8 MiB holds 8 million Latin or 4 million Chinese characters (GBK),
// more than a long novel, and stays quick everywhere it goes: importing a file of this size into
// the text box takes about a quarter of a second of processor time, and 还原内容 of it, whose kept
// copy takes four characters a byte, about half a second (bench/restore_text_bench.sh).
inline constexpr qint64 kMaxTextFileBytes = 8LL * 1024 * 1024;

enum class TextFileError {
    NotFound,   // no such file
    NotRegular, // a folder, a FIFO, a device: never read, so nothing blocks or fills memory
    Unreadable, // no permission, or the read failed
    TooLarge,   // more than kMaxTextFileBytes
};

// The file's text, decoded with DecodeTextFile; it is opened for reading only.
std::variant<QString, TextFileError> ReadTextFile(const QString& path);

// A short English reason for the command line ("no such file", "too large: more than 8 MiB").
QString DescribeTextFileError(TextFileError error);

} // namespace toolkit
