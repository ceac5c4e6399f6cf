// Renders an SVG drawing to a square PNG of a given size, so the build makes the bitmap icon from
// the one drawing we keep instead of a second hand-made file that could drift from it.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: IconRender IN.svg OUT.png SIZE\n");
        return 2;
    }
    // No display is needed to draw into an image.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int size = 0;
    try {
        size = std::stoi(argv[3]);
    } catch (const std::exception&) {
        size = 0;
    }
    if (size <= 0 || size > 4096) {
        std::fprintf(stderr, "IconRender: bad size %s\n", argv[3]);
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "IconRender: cannot read %s\n", argv[1]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, size, size));
    }
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "IconRender: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
