// Draws the program's icon at the sizes the window and the tray need and writes them as PNG files.
// Run at build time: lirvane_icon_maker <output folder>
//
// The picture: a rounded blue tile with a white speech bubble that holds three sound waves.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QString>

#include <cstdio>

namespace {

constexpr int kSizes[] = {16, 32, 48, 64, 128};

QImage DrawIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Draw on a 128-unit canvas and let the painter scale it.
    painter.scale(size / 128.0, size / 128.0);

    QLinearGradient tile(0, 0, 0, 128);
    tile.setColorAt(0.0, QColor(0x3d, 0x8b, 0xe8));
    tile.setColorAt(1.0, QColor(0x1f, 0x4f, 0xa8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    painter.drawRoundedRect(QRectF(4, 4, 120, 120), 26, 26);

    // Speech bubble with its tail at the lower left.
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(18, 22, 92, 66), 20, 20);
    QPainterPath tail;
    tail.moveTo(34, 80);
    tail.lineTo(26, 106);
    tail.lineTo(58, 84);
    tail.closeSubpath();
    painter.setBrush(QColor(0xff, 0xff, 0xff));
    painter.drawPath(bubble.united(tail));

    // Three sound waves of rising height: the voice reading.
    const QColor wave(0x1f, 0x5f, 0xc0);
    const qreal penWidth = size < 32 ? 11.0 : 8.0;
    QPen pen(wave, penWidth, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    const qreal heights[] = {18, 34, 22, 40, 16};
    const qreal left = 36;
    const qreal step = size < 32 ? 28 : 14;
    const int bars = size < 32 ? 3 : 5;
    for (int i = 0; i < bars; ++i) {
        const qreal x = left + i * step;
        const qreal h = heights[size < 32 ? i * 2 : i];
        painter.drawLine(QPointF(x, 55 - h / 2), QPointF(x, 55 + h / 2));
    }
    painter.end();
    return image;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lirvane_icon_maker <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "lirvane_icon_maker: cannot create %s\n", argv[1]);
        return 1;
    }
    for (const int size : kSizes) {
        const QString path = QStringLiteral("%1/lirvane-%2.png").arg(folder).arg(size);
        if (!DrawIcon(size).save(path, "PNG")) {
            std::fprintf(stderr, "lirvane_icon_maker: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
