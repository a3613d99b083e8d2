#include "app/ProgramIcon.h"

#include <QDir>

namespace app {

QIcon ProgramIcon() {
    // Every size the build drew ("lirvane-<size>.png"); the icon picks the nearest.
    QIcon icon;
    const QDir drawn(QStringLiteral(":/icons"));
    for (const QString& name : drawn.entryList({QStringLiteral("lirvane-*.png")}))
        icon.addFile(drawn.filePath(name));
    return icon;
}

} // namespace app
