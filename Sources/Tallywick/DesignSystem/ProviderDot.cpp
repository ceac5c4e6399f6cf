// Provider dot painting.
#include "DesignSystem/ProviderDot.hpp"

#include "DesignSystem/ProviderLogo.hpp"
#include "DesignSystem/Shapes.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tw {

// The choice between a logo and a dot is made once, at construction, and sizing and painting both
// follow it through showsLogo(). The logo is recoloured at each paint, so it follows the palette.
// A size that is not finite or not above zero falls back to the token size, and larger ones are
// capped at 512. The two static painters take their box and colours as arguments, so they can draw
// for other widgets too.
ProviderDot::ProviderDot(uint32_t hex, std::optional<std::string> providerID, double size, QWidget* parent)
    : QWidget(parent)
    , hex_(hex)
    , size_(std::isfinite(size) && size > 0 ? std::min(size, 512.0) : Tokens::Size::providerDot) {
    if (providerID) {
        logo_ = ProviderLogo::image(*providerID);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ProviderDot::sizeHint() const {
    const int side = static_cast<int>(std::ceil(showsLogo() ? 2 * size_ : size_));
    return {side, side};
}

void ProviderDot::paintTemplate(QPainter& painter, const QRectF& box, const QImage& logo, const QColor& color) {
    // A null logo has zero width and height, which the scale below would divide by.
    if (logo.isNull() || box.isEmpty()) {
        return;
    }
    // The smaller ratio fits both sides and keeps the proportions: a 128 by 64 logo in a 16 by 16
    // box scales by 0.125 to 16 by 8.
    const double scale = std::min(box.width() / logo.width(), box.height() / logo.height());
    const QSizeF fitted(logo.width() * scale, logo.height() * scale);
    const QRectF target(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2, fitted.width(),
                        fitted.height());
    // Tint at the resolution the painter draws at, so the shape stays sharp on dense screens.
    const double ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    // At least one pixel a side, since an image with a zero side is null and cannot be painted on.
    QImage tinted(std::max(1, static_cast<int>(std::ceil(target.width() * ratio))),
                  std::max(1, static_cast<int>(std::ceil(target.height() * ratio))),
                  QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is used as a source.
        QPainter p(&tinted);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, tinted.width(), tinted.height()), logo);
        // SourceIn keeps the coverage already drawn and replaces its colour, so the fill shows
        // only inside the logo's shape.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(tinted.rect(), color);
    }
    tinted.setDevicePixelRatio(ratio);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, tinted);
    painter.restore();
}

void ProviderDot::paintDot(QPainter& painter, const QRectF& box, uint32_t hex, const QPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Tokens::Colors::readableProvider(Tokens::Colors::provider(hex), palette));
    painter.drawEllipse(box);
    painter.restore();
    detail::Shapes::innerStroke(painter, box, box.width() / 2, 0.5,
                                Tokens::Colors::withOpacity(Tokens::Colors::primary(palette), 0.12));
}

void ProviderDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double side = showsLogo() ? 2 * size_ : size_;
    const QPointF centre = QRectF(rect()).center();
    const QRectF box(centre.x() - side / 2, centre.y() - side / 2, side, side);
    if (showsLogo()) {
        paintTemplate(painter, box, logo_, Tokens::Colors::secondaryText(palette()));
    } else {
        paintDot(painter, box, hex_, palette());
    }
}

} // namespace tw
