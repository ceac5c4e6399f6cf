// The recap stand-in's poster and its refused video.
#include "Features/Wrapped/WrappedExporter.hpp"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <stdexcept>

namespace tw {

void WrappedExporter::exportVideo(const WrappedRecap& /*recap*/, const std::filesystem::path& /*to*/, bool /*sound*/,
                                  std::function<void(double)> /*progress*/) {
    throw std::runtime_error("The recap video cannot be exported yet.");
}

std::optional<QByteArray> WrappedExporter::posterPNG(const WrappedRecap& recap) {
    QImage image(1080, 1350, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x1c, 0x1c, 0x1e));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font;
    font.setPixelSize(64);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(80, 80, 920, 120), Qt::AlignLeft | Qt::TextSingleLine, QString::fromStdString(recap.title));
    font.setPixelSize(36);
    font.setBold(false);
    painter.setFont(font);
    int y = 260;
    for (const std::string& slide : recap.slides) {
        painter.drawText(QRect(80, y, 920, 60), Qt::AlignLeft | Qt::TextSingleLine, QString::fromStdString(slide));
        y += 70;
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace tw
