// Opening a web address in the user's browser.
#pragma once

#include <QUrl>

namespace toolkit {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Hands `address` to the desktop and returns as soon as the desktop has taken it. Failures
    // (no browser, no network) are not reported.
    virtual void Open(const QUrl& address) = 0;
};

// The desktop's own opener (xdg-open, or the desktop portal inside a sandbox).
class DesktopUrlOpener : public UrlOpener {
public:
    void Open(const QUrl& address) override;
};

} // namespace toolkit
