// Rendering a window into a PNG.
#include "Shell/WindowSnapshot.hpp"

#include "HostAPI/LoggerAPI.hpp"

#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QSaveFile>
#include <QWidget>

#include <cmath>

namespace tw {

bool WindowSnapshot::write(QWidget* window, const std::string& path, double scale, const LoggerAPI& logger) {
    if (!window) {
        logger.error("snapshot", "no window to draw");
        return false;
    }
    // Applies pending layout changes before the size is read and the children are drawn.
    if (window->layout()) {
        window->layout()->activate();
    }
    const QSize size = window->size();
    // Fractions of a pixel are dropped: 333 points at scale 1.5 give 499 pixels, not 499.5.
    const int width = static_cast<int>(std::trunc(scale * size.width()));
    const int height = static_cast<int>(std::trunc(scale * size.height()));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // Null when either side came out as zero, or when the memory could not be had.
    if (image.isNull()) {
        logger.error("snapshot", "no bitmap rep");
        return false;
    }
    // Lets the painter work in points; without it, a scale of 2 would fill only the top left
    // quarter.
    image.setDevicePixelRatio(scale);
    image.fill(window->palette().color(QPalette::Window));
    {
        // The scope ends the painter before the image is saved.
        QPainter painter(&image);
        window->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    }
    // The picture reaches its name only once written whole.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        logger.error("snapshot", "write failed: " + file.errorString().toStdString());
        return false;
    }
    logger.info("snapshot", "wrote " + path);
    return true;
}

} // namespace tw
