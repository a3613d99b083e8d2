// The program's home page: shown in the welcome text and opened by the home page buttons.
#pragma once

#include <QString>

namespace files {

inline const QString kHomePageAddress = QStringLiteral("https://lirvane.github.io/");

} // namespace files
