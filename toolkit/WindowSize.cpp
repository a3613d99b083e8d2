// Outer size of a top-level window.
#include "toolkit/WindowSize.h"

#include <QWidget>

namespace toolkit {

QSize OuterSize(const QWidget& window) {
    return window.frameGeometry().size();
}

void SetOuterSize(QWidget& window, const QSize& size) {
    // Frame thickness is frame size minus client size: a 810×630 frame over a 800×600 client gives
    // 10×30, so 900×700 asks for an 890×670 client.
    const QSize frame = window.frameGeometry().size() - window.size();
    const QSize client = size - frame;
    if (client != window.size()) {
        window.resize(client);
    }
}

} // namespace toolkit
