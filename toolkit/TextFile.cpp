/*
 * Reads a file the user names into text: existence and kind are checked before opening, at most
 * one byte beyond kMaxTextFileBytes is read, and the bytes are decoded with DecodeTextFile. Each
 * failure becomes a TextFileError that DescribeTextFileError puts into words.
 */
#include "toolkit/TextFile.h"

#include "toolkit/TextCodec.h"

#include <QFile>
#include <QFileInfo>

namespace toolkit {

std::variant<QString, TextFileError> ReadTextFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return TextFileError::NotFound;
    if (!info.isFile())
        return TextFileError::NotRegular;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return TextFileError::Unreadable;
    // Read one byte past the limit, so a file that grows while it is read is refused too.
    const QByteArray bytes = file.read(kMaxTextFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return TextFileError::Unreadable;
    // A file of exactly 8 MiB (8388608 bytes) passes; one more byte reads 8388609 and is refused.
    if (bytes.size() > kMaxTextFileBytes)
        return TextFileError::TooLarge;
    return DecodeTextFile(bytes);
}

QString DescribeTextFileError(TextFileError error) {
    switch (error) {
    case TextFileError::NotFound:
        return QStringLiteral("no such file");
    case TextFileError::NotRegular:
        return QStringLiteral("not a regular file");
    case TextFileError::Unreadable:
        return QStringLiteral("cannot be read");
    case TextFileError::TooLarge:
        return QStringLiteral("too large: more than %1 MiB").arg(kMaxTextFileBytes / (1024 * 1024));
    }
    // Reached only for a value outside the enumerators, which gets an empty text.
    return {};
}

} // namespace toolkit
