// Window opacity and the wait that keeps the program responsive.
#include "toolkit/Window.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <thread>

namespace toolkit {

void SetOpacity(QWidget* window, int level) {
    if (window == nullptr)
        return;
    if (level < 0 || level > 255)
        level = 255;
    window->setWindowOpacity(level / 255.0);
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
