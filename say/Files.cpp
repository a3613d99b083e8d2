// The files lirvane-say reads and writes: the text (a file or standard input) and the sound file.
#include "say/Files.h"

#include "toolkit/TextCodec.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace say {

namespace {

constexpr auto kStandardInput = "-";

// Standard input, read like a text file: at most the same limit, so endless input is refused.
std::variant<QString, toolkit::TextFileError> ReadStandardInput() {
    QByteArray bytes;
    constexpr qsizetype kChunk = 1 << 16;
    // Chunks of 64 KiB are read while the buffer holds at most the limit, so at most one chunk
    // past it is read before the input counts as too large.
    while (bytes.size() <= toolkit::kMaxTextFileBytes) {
        const qsizetype start = bytes.size();
        bytes.resize(start + kChunk);
        const size_t read = std::fread(bytes.data() + start, 1, kChunk, stdin);
        // The buffer shrinks back to the bytes actually read.
        bytes.resize(start + static_cast<qsizetype>(read));
        // A short read means end of input or an error; the ferror check below tells the two apart.
        if (read < static_cast<size_t>(kChunk))
            break;
    }
    if (std::ferror(stdin))
        return toolkit::TextFileError::Unreadable;
    if (bytes.size() > toolkit::kMaxTextFileBytes)
        return toolkit::TextFileError::TooLarge;
    return toolkit::DecodeTextFile(bytes);
}

} // namespace

std::variant<QString, toolkit::TextFileError> ReadText(const QString& path) {
    return path == QLatin1String(kStandardInput) ? ReadStandardInput()
                                                 : toolkit::ReadTextFile(path);
}

QString TextSourceName(const QString& path) {
    return path == QLatin1String(kStandardInput) ? QStringLiteral("standard input")
                                                 : QStringLiteral("the text file \"%1\"").arg(path);
}

namespace {

// The file `path` names (or standard input for "-"), followed through links; nullopt when there
// is none.
std::optional<struct stat> FileStatus(const QString& path) {
    struct stat status {};
    const int result = path == QLatin1String(kStandardInput)
                           ? fstat(STDIN_FILENO, &status)
                           : stat(QFile::encodeName(path).constData(), &status);
    if (result != 0)
        return std::nullopt;
    return status;
}

QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

bool IsSameFile(const QString& first, const QString& second) {
    const std::optional<struct stat> a = FileStatus(first);
    const std::optional<struct stat> b = FileStatus(second);
    // Device and inode together identify a file, so links to one file match; a name that cannot be
    // examined never matches, not even itself.
    return a && b && a->st_dev == b->st_dev && a->st_ino == b->st_ino;
}

QString SoundFileProblem(const QString& path) {
    if (path.isEmpty())
        return QStringLiteral("no file name given");
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (stat(name.constData(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return QStringLiteral("it is a folder");
        if (!S_ISREG(status.st_mode))
            return QStringLiteral("not a regular file");
        // An existing regular file must be writable; errno from access gives the reason when it is
        // not.
        return access(name.constData(), W_OK) == 0 ? QString() : SystemReason(errno);
    }
    // Any failure other than "does not exist", such as a denied path component, is reported as the
    // system states it.
    if (errno != ENOENT)
        return SystemReason(errno);
    // A new file is created in its folder, so that folder must exist and be a folder.
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray folderName = QFile::encodeName(folder);
    if (stat(folderName.constData(), &status) != 0)
        return errno == ENOENT ? QStringLiteral("the folder %1 does not exist").arg(folder)
                               : SystemReason(errno);
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("%1 is not a folder").arg(folder);
    // Creating an entry in the folder needs both write and search permission on it.
    return access(folderName.constData(), W_OK | X_OK) == 0 ? QString() : SystemReason(errno);
}

} // namespace say
