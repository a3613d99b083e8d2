// The notification-area icon: the main window's small icon with a short tip, and a welcome
// balloon when it is first shown.
//
// The icon belongs to the window and goes with it: it is removed while the window is destroyed
// (after the close fade-out). Qt follows the tray host: on an XEmbed tray the icon is embedded
// again when the tray comes back after a restart, and a StatusNotifierItem host finds it through
// its watcher; the balloon is shown only once, at start-up. Clicks on the icon do nothing: it has
// no menu and does not show or hide the window. Without any tray host the program runs on
// without an icon.
#pragma once

#include <QObject>
#include <QString>

class QSystemTrayIcon;
class QWidget;

namespace app {

inline const QString kTrayTip = QStringLiteral("朗读器");
inline const QString kBalloonTitle = QStringLiteral("【Lirvane】");
// "欢迎使用 Lirvane！" and the contact line (the home page).
QString BalloonText();

class TrayIcon : public QObject {
    Q_OBJECT
public:
    // Adds the icon of `window` to the notification area and shows the welcome balloon. The
    // returned object is a child of `window`.
    static TrayIcon* Add(QWidget& window);

    QString tip() const;
    // What the balloon showed; empty until it was shown.
    QString balloonTitle() const { return balloonTitle_; }
    QString balloonText() const { return balloonText_; }
    // The icon is meant to be in the notification area (whether a tray host shows it is the
    // host's matter).
    bool isShown() const;
    QSystemTrayIcon& systemTrayIcon() { return *icon_; }

private:
    explicit TrayIcon(QWidget& window);
    void ShowWelcomeBalloon();

    QSystemTrayIcon* icon_;
    QString balloonTitle_;
    QString balloonText_;
};

} // namespace app
