// The single-instance guard: the lock that marks the running copy, the recorded window, and the
// folder the lock lives in.
#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using app::InstanceCheck;
using app::SingleInstanceGuard;

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void firstCopyTakesTheMarker();
    void secondCopySeesTheRunningCopy();
    void markerEndsWithTheGuard();
    void identifiersAreSeparate();
    void checkingTwiceKeepsTheMarker();
    void withoutLockFolderTheCopyRuns();
    void lockFolder_data();
    void lockFolder();
};

// The settings path sits in a subfolder the fresh temporary folder lacks, so the check must create
// it along with the file.
void SingleInstanceTest::firstCopyTakesTheMarker() {
    QTemporaryDir folder;
    const QString settings = folder.filePath(QStringLiteral("EC/禁止重复运行.ini"));
    SingleInstanceGuard guard(folder.path(), settings);
    QCOMPARE(guard.CheckSingleInstance(0, QString()), InstanceCheck::FirstCopy);
    QVERIFY(QFile::exists(settings));
    // The window number passed to the check, here 0, is what is read back.
    QCOMPARE(guard.RecordedWindow(), quint64{0});
}

// Two guards in one process on the same folder and file act as two copies of the program.
void SingleInstanceTest::secondCopySeesTheRunningCopy() {
    QTemporaryDir folder;
    const QString settings = folder.filePath(QStringLiteral("running.ini"));
    SingleInstanceGuard first(folder.path(), settings);
    QCOMPARE(first.CheckSingleInstance(77, QString()), InstanceCheck::FirstCopy);

    SingleInstanceGuard second(folder.path(), settings);
    QCOMPARE(second.CheckSingleInstance(0, QString()), InstanceCheck::AnotherCopyRunning);
    // The second copy leaves the running copy's record alone.
    QCOMPARE(second.RecordedWindow(), quint64{77});
}

// Destroying the guard frees the marker, so the next guard is a first copy again.
void SingleInstanceTest::markerEndsWithTheGuard() {
    QTemporaryDir folder;
    const QString settings = folder.filePath(QStringLiteral("running.ini"));
    {
        SingleInstanceGuard first(folder.path(), settings);
        QCOMPARE(first.CheckSingleInstance(), InstanceCheck::FirstCopy);
    }
    SingleInstanceGuard next(folder.path(), settings);
    QCOMPARE(next.CheckSingleInstance(), InstanceCheck::FirstCopy);
}

// The identifier keys both the marker and the record: both guards run as first copies, and each
// window number is read back under its own identifier.
void SingleInstanceTest::identifiersAreSeparate() {
    QTemporaryDir folder;
    const QString settings = folder.filePath(QStringLiteral("running.ini"));
    SingleInstanceGuard plain(folder.path(), settings);
    SingleInstanceGuard other(folder.path(), settings);
    QCOMPARE(plain.CheckSingleInstance(1, QString()), InstanceCheck::FirstCopy);
    QCOMPARE(other.CheckSingleInstance(2, QStringLiteral("别的/程序")), InstanceCheck::FirstCopy);
    QCOMPARE(plain.RecordedWindow(), quint64{1});
    QCOMPARE(plain.RecordedWindow(QStringLiteral("别的/程序")), quint64{2});
}

// Checking again from the guard that holds the marker neither refuses it nor releases it.
void SingleInstanceTest::checkingTwiceKeepsTheMarker() {
    QTemporaryDir folder;
    const QString settings = folder.filePath(QStringLiteral("running.ini"));
    SingleInstanceGuard guard(folder.path(), settings);
    QCOMPARE(guard.CheckSingleInstance(), InstanceCheck::FirstCopy);
    QCOMPARE(guard.CheckSingleInstance(), InstanceCheck::FirstCopy);
    SingleInstanceGuard second(folder.path(), settings);
    QCOMPARE(second.CheckSingleInstance(), InstanceCheck::AnotherCopyRunning);
}

// A marker that cannot be made must not keep the program from starting.
void SingleInstanceTest::withoutLockFolderTheCopyRuns() {
    QTemporaryDir folder;
    const QString settings = folder.filePath(QStringLiteral("running.ini"));
    SingleInstanceGuard missing(folder.filePath(QStringLiteral("no/such/folder")), settings);
    QCOMPARE(missing.CheckSingleInstance(), InstanceCheck::FirstCopy);
    // No lock folder at all is treated like a folder that cannot be reached.
    SingleInstanceGuard none(QString(), settings);
    QCOMPARE(none.CheckSingleInstance(), InstanceCheck::FirstCopy);
}

// The runtime folder is used only when it exists and no one but its owner may write to it; in
// every other case the guard falls back to its own folder under /tmp.
void SingleInstanceTest::lockFolder_data() {
    QTest::addColumn<QString>("runtimeFolder"); // "" unset, "private", "shared", "missing"
    QTest::addColumn<bool>("usesRuntimeFolder");
    QTest::newRow("private runtime folder") << QStringLiteral("private") << true;
    QTest::newRow("runtime folder others can write") << QStringLiteral("shared") << false;
    QTest::newRow("runtime folder missing") << QStringLiteral("missing") << false;
    QTest::newRow("no runtime folder") << QString() << false;
}

void SingleInstanceTest::lockFolder() {
    QFETCH(QString, runtimeFolder);
    QFETCH(bool, usesRuntimeFolder);
    QTemporaryDir temporary;
    const QString runtime = temporary.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    if (runtimeFolder == QStringLiteral("private")) {
        // 0700 leaves access to the owner only; 0777 lets anyone write. The unset and "missing"
        // rows keep the mode mkpath gave.
        chmod(QFile::encodeName(runtime).constData(), 0700);
    } else if (runtimeFolder == QStringLiteral("shared")) {
        chmod(QFile::encodeName(runtime).constData(), 0777);
    }
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    // Puts the variable back when the test leaves, also when a failed QCOMPARE returns early, so
    // later tests see the original environment.
    const auto restore = qScopeGuard([&] {
        if (wasSet) {
            qputenv("XDG_RUNTIME_DIR", saved);
        } else {
            qunsetenv("XDG_RUNTIME_DIR");
        }
    });
    if (runtimeFolder.isEmpty()) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else if (runtimeFolder == QStringLiteral("missing")) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime + QStringLiteral("/gone")));
    } else {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }

    // DefaultLockFolder is expected to read XDG_RUNTIME_DIR at call time, since the variable was
    // set just above.
    const QString folder = SingleInstanceGuard::DefaultLockFolder();
    if (usesRuntimeFolder) {
        QCOMPARE(folder, runtime);
        return;
    }
    // The fallback name carries the user id, so for user 1000 it is /tmp/lirvane-1000.
    QCOMPARE(folder, QStringLiteral("/tmp/lirvane-%1").arg(getuid()));
    struct stat info {};
    // lstat reports a symbolic link as itself, so S_ISDIR holds only for a real directory at that
    // path.
    QCOMPARE(lstat(QFile::encodeName(folder).constData(), &info), 0);
    QVERIFY(S_ISDIR(info.st_mode));
    QCOMPARE(info.st_uid, getuid());
    // No group or other permission bits may be set on the fallback folder.
    QCOMPARE(info.st_mode & 077, 0u);
}

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
