// The program's folder: the executable's own folder, whatever the current directory is.
#include "toolkit/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace toolkit {

namespace {

// A program folder holding this file, or the saved-text folder, counts as a portable copy whatever
// its permissions.
const QString kSettingsFile = QStringLiteral("De-rur.ini");
const QString kSavedTextFolder = QStringLiteral("encounter");

// Matches whole path components: "/usr" and "/usr/lib" match, "/usrdata" does not.
bool IsSystemProgramFolder(const QString& folder) {
    for (const char* root : {"/usr", "/bin", "/sbin", "/opt"}) {
        const QString prefix = QString::fromLatin1(root);
        if (folder == prefix || folder.startsWith(prefix + u'/'))
            return true;
    }
    return false;
}

bool UserMayWrite(const QString& folder) {
    // access() checks the real user's rights; creating a file in the folder needs both write and
    // search permission.
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

} // namespace

QString ProgramDirectory() {
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationDirPath();
    // Without an application object (tools, early start-up) the kernel still knows the file.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

QString ChooseSettingsDirectory(const QString& programDirectory, const QString& configHome) {
    const QDir program(programDirectory);
    const bool holdsSettings =
        program.exists(kSettingsFile) || QFileInfo(program.filePath(kSavedTextFolder)).isDir();
    // Resolving links lets a folder reached through a symbolic link into /usr count as a system
    // folder; canonicalFilePath is empty for a missing folder, so the given path is tested then.
    const QString canonical = QFileInfo(programDirectory).canonicalFilePath();
    const bool portable =
        holdsSettings ||
        (UserMayWrite(programDirectory) &&
         !IsSystemProgramFolder(canonical.isEmpty() ? programDirectory : canonical));
    return portable ? programDirectory : configHome + QStringLiteral("/lirvane");
}

QString SettingsDirectory() {
    const QString program = ProgramDirectory();
    const QString configHome =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString settings = ChooseSettingsDirectory(program, configHome);
    // Only a folder other than the program's own is created, together with its "encounter"
    // subfolder in one mkpath call.
    if (settings != program)
        QDir().mkpath(settings + u'/' + kSavedTextFolder);
    return settings;
}

} // namespace toolkit
