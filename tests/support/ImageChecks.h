// Checks on drawn pictures of the window, shared by the widget and the real-window tests.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <cstdlib>

namespace support {

// How many pixels of `image` inside `area` lie within `tolerance` of `colour` in every channel.
inline int CountColour(const QImage& image, const QRect& area, const QColor& colour,
                       int tolerance) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) <= tolerance &&
                std::abs(pixel.green() - colour.green()) <= tolerance &&
                std::abs(pixel.blue() - colour.blue()) <= tolerance) {
                ++count;
            }
        }
    }
    return count;
}

} // namespace support
