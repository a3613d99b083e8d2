#include "app/ProgramIcon.h"

namespace app {

QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128}) {
        icon.addFile(QStringLiteral(":/icons/lirvane-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

} // namespace app
