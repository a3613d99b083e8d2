// The home page buttons.
#include "files/HomePage.h"

#include "toolkit/UrlOpener.h"

#include <QUrl>

namespace files {

void OpenHomePage(toolkit::UrlOpener& opener) {
    opener.Open(QUrl(kHomePageAddress));
}

} // namespace files
