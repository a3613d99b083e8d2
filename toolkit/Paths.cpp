// The program's folder: the executable's own folder, whatever the current directory is.
#include "toolkit/Paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace toolkit {

QString ProgramDirectory() {
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationDirPath();
    // Without an application object (tools, early start-up) the kernel still knows the file.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

} // namespace toolkit
