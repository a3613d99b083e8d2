// The program's own icon, drawn at build time in five sizes and kept as a Qt resource.
#pragma once

#include <QIcon>

namespace app {

// The icon with its 16, 32, 48, 64 and 128 pixel images.
QIcon ProgramIcon();

} // namespace app
