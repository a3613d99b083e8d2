// Draws the program's icon at the sizes the window, the tray and the desktop's icon theme need:
// PNG files at each size and one scalable SVG, all from the one drawing below.
// Run at build time: lirvane_icon_maker <output folder> <size>...
//
// The picture: a rounded blue tile with a white speech bubble that holds three sound waves.
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QString>
#include <QSvgGenerator>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kCanvas = 128;

// Draws the icon as it looks at `size` pixels (small sizes get fewer, thicker waves) on a
// 128-unit canvas; the painter's device decides the real size.
void Draw(QPainter& painter, int size) {
    painter.setRenderHint(QPainter::Antialiasing);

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
}

bool WritePng(int size, const QString& path) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(size / double(kCanvas), size / double(kCanvas));
    Draw(painter, size);
    painter.end();
    return image.save(path, "PNG");
}

bool WriteSvg(const QString& path) {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(kCanvas, kCanvas));
    svg.setViewBox(QRect(0, 0, kCanvas, kCanvas));
    svg.setTitle(QStringLiteral("Lirvane"));
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    Draw(painter, kCanvas);
    return painter.end() && QFileInfo(path).size() > 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: lirvane_icon_maker <output folder> <size>...\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "lirvane_icon_maker: cannot create %s\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        const QString path = QStringLiteral("%1/lirvane-%2.png").arg(folder).arg(size);
        if (!WritePng(size, path)) {
            std::fprintf(stderr, "lirvane_icon_maker: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    const QString svg = folder + QStringLiteral("/lirvane.svg");
    if (!WriteSvg(svg)) {
        std::fprintf(stderr, "lirvane_icon_maker: cannot write %s\n", qPrintable(svg));
        return 1;
    }
    return 0;
}
