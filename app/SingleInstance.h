// Lets only one copy of the program run per user.
//
// The running copy holds an exclusive lock on a file in the user's runtime folder. The kernel
// releases the lock when the process ends, however it ends, so a crashed copy never blocks the
// next start. The first copy also writes the window it passed (0: none) to a per-user setting.
#pragma once

#include <QString>

namespace app {

enum class InstanceCheck {
    FirstCopy,          // this copy runs; it holds the marker until it ends
    AnotherCopyRunning, // another copy holds the marker: this one ends at once
};

class SingleInstanceGuard {
public:
    // `lockFolder`: where the marker file lies; `settingsFile`: the ini file that keeps the running
    // copy's window.
    SingleInstanceGuard(QString lockFolder, QString settingsFile);
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // `window` is the window handle to record (the program passes 0) and `identifier` tells apart
    // programs that share the guard (the program passes ""). When the marker cannot be made at all
    // (no writable runtime folder) the copy runs: refusing to start would be worse.
    InstanceCheck CheckSingleInstance(quint64 window = 0, const QString& identifier = QString());

    // The window recorded by the running copy; 0 when none was recorded.
    quint64 RecordedWindow(const QString& identifier = QString()) const;

    // $XDG_RUNTIME_DIR, or a private /tmp/lirvane-<uid> when it is not set or not usable.
    static QString DefaultLockFolder();
    // The per-user settings file: ~/.config/EC/禁止重复运行.ini.
    static QString DefaultSettingsFile();

private:
    QString LockPath(const QString& identifier) const;

    QString lockFolder_;
    QString settingsFile_;
    int lockDescriptor_ = -1;
};

} // namespace app
