// Marker painting.
#include "DesignSystem/SegmentSelection.hpp"

#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/Tokens.hpp"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tw {
namespace {

// One horizontal and one vertical running-average pass over the alpha of a black image.
void boxBlur(QImage& image, int radius) {
    // With radius 0 each pixel would be averaged with itself alone, so both passes are skipped.
    if (radius <= 0) {
        return;
    }
    const int w = image.width();
    const int h = image.height();
    std::vector<int> alpha(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            alpha[static_cast<size_t>(y * w + x)] = qAlpha(line[x]);
        }
    }
    std::vector<int> pass(alpha.size());
    // The pixel itself plus `radius` neighbours on either side: radius 2 averages 5 pixels.
    const int span = 2 * radius + 1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int k = -radius; k <= radius; ++k) {
                // Positions beyond an edge repeat the edge pixel, so the sum has `span` terms
                // everywhere. With radius 1, a row starting 0, 46 gives (0 + 0 + 46) / 3 = 15 at x
                // = 0.
                sum += alpha[static_cast<size_t>(y * w + std::clamp(x + k, 0, w - 1))];
            }
            pass[static_cast<size_t>(y * w + x)] = sum / span;
        }
    }
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int k = -radius; k <= radius; ++k) {
                sum += pass[static_cast<size_t>(std::clamp(y + k, 0, h - 1) * w + x)];
            }
            // Black keeps its colour channels at 0 for every alpha, so the pixel is already valid
            // in the premultiplied format.
            line[x] = qRgba(0, 0, 0, sum / span);
        }
    }
}

// Black at 0.18, blurred by 2 px and dropped by 1 px.
void paintShadow(QPainter& painter, const QRectF& frame) {
    constexpr double blur = 2;
    const double ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    // Leaves 4 px on each side for the blur to fade out. At ratio 1 the two blurs below reach 2 px
    // beyond the capsule, so the soft edge is not cut off.
    const QRectF area = frame.adjusted(-2 * blur, -2 * blur, 2 * blur, 2 * blur);
    // Sized in device pixels: a 60 by 24 frame grows to 68 by 32, which at ratio 2 needs an image
    // of 136 by 64.
    QImage image(std::max(1, static_cast<int>(std::ceil(area.width() * ratio))),
                 std::max(1, static_cast<int>(std::ceil(area.height() * ratio))), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The enclosing block ends this painter before boxBlur touches the image's pixels
        // directly.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(ratio, ratio);
        // Applied inside the scale, so it counts in logical pixels: the frame's corner lands at
        // (4, 4) of the image.
        p.translate(-area.topLeft());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(0, 0, 0, 0.18f));
        p.drawPath(detail::Shapes::capsule(frame));
    }
    // Half the blur in device pixels, as the box blur runs twice: 1 at ratio 1 and 2 at ratio 2.
    // The second run turns the straight ramp of a single average into a softer falloff.
    const int radius = static_cast<int>(std::lround(blur * ratio / 2));
    boxBlur(image, radius);
    boxBlur(image, radius);
    // Set only after the drawing above, which scales by hand; set earlier, the ratio would be
    // applied twice. Here it makes drawImage lay the image out at its logical size.
    image.setDevicePixelRatio(ratio);
    painter.drawImage(area.topLeft() + QPointF(0, 1), image);
}

} // namespace

void SegmentSelection::paint(QPainter& painter, const QRectF& frame, const QPalette& palette) {
    if (frame.width() <= 0 || frame.height() <= 0) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Goes first, so that the fill covers the shadow's middle and only its rim shows.
    paintShadow(painter, frame);
    painter.setBrush(Tokens::Colors::segmentSelection(palette));
    painter.drawPath(detail::Shapes::capsule(frame));
    painter.restore();
    detail::Shapes::innerStroke(painter, frame, std::min(frame.width(), frame.height()) / 2, 0.5,
                                QColor::fromRgbF(1, 1, 1, 0.08f));
}

} // namespace tw
