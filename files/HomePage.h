// The program's home page: shown in the welcome text and opened by the home page buttons.
#pragma once

#include <QString>

namespace toolkit {
class UrlOpener;
}

namespace files {

inline const QString kHomePageAddress = QStringLiteral("https://lirvane.github.io/");

// Click of 主  页 and of 关于 (there is no about box of its own): opens the home page in the
// user's browser and returns at once. Without a browser nothing happens.
void OpenHomePage(toolkit::UrlOpener& opener);

} // namespace files
