// The desktop's URL opener.
#include "toolkit/UrlOpener.h"

#include <QDesktopServices>

namespace toolkit {

void DesktopUrlOpener::Open(const QUrl& address) {
    // Qt starts the opener detached and does not wait for the browser.
    QDesktopServices::openUrl(address);
}

} // namespace toolkit
