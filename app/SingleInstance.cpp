/*
 * Keeps one copy per user by taking a non-blocking exclusive flock on a lock file named from the
 * identifier, and holding the descriptor until the guard is destroyed. The first successful check
 * also writes the given window into an ini file that RecordedWindow reads back. A failure to
 * build, open or lock the file lets the copy run; only a lock refused with EWOULDBLOCK reports
 * another copy. DefaultLockFolder accepts only a directory that is private to this user.
 */
#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace app {

namespace {

QString SettingsKey(const QString& identifier) {
    // An empty identifier gives the key "window"; "abc" gives "abc/window", which QSettings keeps
    // under the group abc.
    return identifier.isEmpty() ? QStringLiteral("window") : identifier + QStringLiteral("/window");
}

// True for a real folder (not a link) that only this user can write to.
bool IsPrivateFolder(const QByteArray& path) {
    struct stat info {};
    if (lstat(path.constData(), &info) != 0) {
        return false;
    }
    // lstat does not follow links, so a symlink fails S_ISDIR; mask 022 rejects any group or other
    // write bit.
    return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 022) == 0;
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard(QString lockFolder, QString settingsFile)
    : lockFolder_(std::move(lockFolder)), settingsFile_(std::move(settingsFile)) {}

SingleInstanceGuard::~SingleInstanceGuard() {
    if (lockDescriptor_ >= 0) {
        close(lockDescriptor_);
    }
}

QString SingleInstanceGuard::LockPath(const QString& identifier) const {
    QString name = QStringLiteral("lirvane-instance");
    if (!identifier.isEmpty()) {
        // Hex of the UTF-8 bytes keeps any identifier safe in a file name: "ab" gives
        // "lirvane-instance-6162.lock".
        name += QLatin1Char('-') + QString::fromLatin1(identifier.toUtf8().toHex());
    }
    return lockFolder_ + QLatin1Char('/') + name + QStringLiteral(".lock");
}

InstanceCheck SingleInstanceGuard::CheckSingleInstance(quint64 window, const QString& identifier) {
    // A guard that already holds the lock answers FirstCopy again without reopening the file.
    if (lockDescriptor_ >= 0) {
        return InstanceCheck::FirstCopy;
    }
    if (lockFolder_.isEmpty()) {
        return InstanceCheck::FirstCopy;
    }
    const QByteArray path = QFile::encodeName(LockPath(identifier));
    // O_NOFOLLOW makes the open fail on a symlink at the lock path, and the copy then runs.
    const int descriptor =
        open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (descriptor < 0) {
        return InstanceCheck::FirstCopy;
    }
    // flock belongs to the open file, so a second open in this very process is refused as well.
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        close(descriptor);
        // Any error other than EWOULDBLOCK counts as no other copy.
        return held ? InstanceCheck::AnotherCopyRunning : InstanceCheck::FirstCopy;
    }
    lockDescriptor_ = descriptor;

    QSettings settings(settingsFile_, QSettings::IniFormat);
    settings.setValue(SettingsKey(identifier), window);
    settings.sync();
    return InstanceCheck::FirstCopy;
}

quint64 SingleInstanceGuard::RecordedWindow(const QString& identifier) const {
    const QSettings settings(settingsFile_, QSettings::IniFormat);
    return settings.value(SettingsKey(identifier), 0).toULongLong();
}

QString SingleInstanceGuard::DefaultLockFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && IsPrivateFolder(runtime)) {
        return QFile::decodeName(runtime);
    }
    const QByteArray fallback = "/tmp/lirvane-" + QByteArray::number(getuid());
    // An existing folder is accepted here and judged by its owner and mode below.
    if (mkdir(fallback.constData(), S_IRWXU) != 0 && errno != EEXIST) {
        return QString();
    }
    // Someone else's folder of that name is not ours to trust.
    return IsPrivateFolder(fallback) ? QFile::decodeName(fallback) : QString();
}

QString SingleInstanceGuard::DefaultSettingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/EC/禁止重复运行.ini");
}

} // namespace app
