// The notification-area icon over QSystemTrayIcon.
#include "app/TrayIcon.h"

#include "files/HomePage.h"

#include <QSystemTrayIcon>
#include <QWidget>

namespace app {

QString BalloonText() {
    return QStringLiteral("欢迎使用 Lirvane！\r\n\r\n主页：") + files::kHomePageAddress;
}

TrayIcon* TrayIcon::Add(QWidget& window) {
    // The window, as QObject parent, deletes this object and its QSystemTrayIcon child, so callers
    // need not free the pointer.
    auto* tray = new TrayIcon(window);
    tray->icon_->show();
    tray->ShowWelcomeBalloon();
    return tray;
}

// The icon is owned by this object, which the window owns, so it goes when the window is
// destroyed.
TrayIcon::TrayIcon(QWidget& window) : QObject(&window), icon_(new QSystemTrayIcon(this)) {
    setObjectName(QStringLiteral("trayIcon"));
    icon_->setIcon(window.windowIcon());
    icon_->setToolTip(kTrayTip);
}

QString TrayIcon::tip() const {
    return icon_->toolTip();
}

bool TrayIcon::isShown() const {
    return icon_->isVisible();
}

void TrayIcon::ShowWelcomeBalloon() {
    // Stored before showMessage, so the getters report the balloon even when the tray host never
    // displays it.
    balloonTitle_ = kBalloonTitle;
    balloonText_ = BalloonText();
    icon_->showMessage(balloonTitle_, balloonText_, QSystemTrayIcon::Information);
}

} // namespace app
