// Window opacity and the wait that keeps the program responsive.
#include "toolkit/Window.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <chrono>
#include <thread>

namespace toolkit {

namespace {

// Sends the requests the window system connection holds back.
void SendPendingRequests() {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 != nullptr && x11->connection() != nullptr)
        xcb_flush(x11->connection());
}

} // namespace

void SetOpacity(QWidget* window, int level) {
    if (window == nullptr)
        return;
    if (level < 0 || level > 255)
        level = 255;
    window->setWindowOpacity(level / 255.0);
    // Qt's X11 back-end queues the property change without sending it; the queue goes out with
    // the next input event or repaint, which a timer-driven fade never causes.
    SendPendingRequests();
}

bool WindowSystemSetsOpacity() {
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

void Delay(int milliseconds) {
    if (milliseconds <= 0)
        return;
    if (QCoreApplication::instance() == nullptr) {
        // No event loop to keep running: a plain wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    // A local loop per call: nested waits each end on their own timer (an outer wait whose time
    // runs out while an inner one is running returns as soon as the inner one has), and quitting
    // the application ends every wait at once.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(milliseconds);
    loop.exec();
}

} // namespace toolkit
