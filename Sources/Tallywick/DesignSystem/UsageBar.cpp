// Usage bar painting; the widths come from UsageBarLayout.
#include "DesignSystem/UsageBar.hpp"

#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/UsageBarLayout.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr char noLimit[] = "no limit reported";

// Works on a copy of the shared caption font. The weight is set as well as the size, so the words
// stay regular even when the application font is bold.
QFont noLimitFont() {
    QFont f = Tokens::Typography::caption();
    f.setPixelSize(8);
    f.setWeight(QFont::Normal);
    return f;
}

} // namespace

// A height that is not finite or not above 0 falls back to the standard 6. refresh() needs
// percent_ and height_ in place, since it derives the widget's height and accessible name from
// them.
UsageBar::UsageBar(std::optional<double> percent, UsageSeverity severity, double height, QWidget* parent)
    : QWidget(parent)
    , percent_(percent)
    , severity_(severity)
    , height_(std::isfinite(height) && height > 0 ? height : Tokens::Size::barHeight)
    , motion_(this) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    refresh();
}

// An equal percent returns early, so a glide under way is not restarted. from_ must take the old
// value before percent_ is overwritten, or both ends of the glide would be the same.
void UsageBar::setPercent(std::optional<double> percent) {
    if (percent == percent_) {
        return;
    }
    // Glide only between two filled states; appearing or losing a limit changes the bar at once.
    const bool glide = percent.has_value() && percent_.has_value();
    from_ = percent_;
    percent_ = percent;
    refresh();
    if (!glide) {
        motion_.run(std::nullopt, [this](double p) {
            progress_ = p;
            update();
        });
        return;
    }
    // The bar glides whatever the Reduce Motion setting says, as the design asks.
    motion_.run(Tokens::Motion::barChange(), [this](double p) {
        progress_ = p;
        update();
    });
}

// Severity affects neither the size nor the accessible name, so a repaint is enough and refresh()
// is not needed.
void UsageBar::setSeverity(UsageSeverity severity) {
    severity_ = severity;
    update();
}

// Both ends are computed from the current track, so a resize during a glide keeps the proportions.
// On a 200 px track with a 6 px bar, 20 to 60 percent runs from 40 to 120, and at progress 0.5 the
// fill is 80 wide.
double UsageBar::displayedFillWidth() const {
    if (!percent_) {
        return 0;
    }
    const double width = track().width();
    const double to = detail::UsageBarLayout::fillWidth(*percent_, width, height_);
    if (!from_ || progress_ >= 1.0) {
        return to;
    }
    const double from = detail::UsageBarLayout::fillWidth(*from_, width, height_);
    return from + (to - from) * progress_;
}

QSize UsageBar::sizeHint() const {
    const QSize minimum = minimumSizeHint();
    return {std::max(minimum.width(), 120), minimum.height()};
}

QSize UsageBar::minimumSizeHint() const {
    double height = height_;
    if (!percent_) {
        // The words must not be cut off when the bar is thinner than their line.
        height = std::max(height, std::ceil(QFontMetricsF(noLimitFont()).height()));
    }
    // The width is at least the bar's height, which leaves room for the circle that fillWidth's
    // lower limit produces.
    return {static_cast<int>(std::ceil(height_)), static_cast<int>(std::ceil(height))};
}

// Centres the bar when the widget is taller than it: in a height of 11, a 6 px bar starts at 2.5.
QRectF UsageBar::track() const {
    return {0, (height() - height_) / 2, static_cast<double>(width()), height_};
}

// Has to run after percent_ changes, because both the room for the words and the accessible name
// depend on it.
void UsageBar::refresh() {
    setFixedHeight(minimumSizeHint().height());
    setAccessibleName(QString::fromStdString(detail::UsageBarLayout::accessibleLabel(percent_)));
    updateGeometry();
    update();
}

void UsageBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = track();
    const QPalette& p = palette();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Tokens::Colors::track(p));
    painter.drawPath(detail::Shapes::capsule(bar));
    if (percent_) {
        // The cap keeps the fill inside the track, yet still allows a full circle when the widget
        // is narrower than the bar is high.
        const QRectF fill(bar.left(), bar.top(), std::min(displayedFillWidth(), std::max(bar.width(), height_)),
                          bar.height());
        painter.setBrush(Tokens::Colors::severity(detail::tokenFor(severity_), p));
        painter.drawPath(detail::Shapes::capsule(fill));
        return;
    }
    // The brush is still the translucent track colour, so this second pass deepens the ground
    // behind the words: with opaque window text, 0.10 laid twice covers 0.19.
    painter.drawPath(detail::Shapes::capsule(bar));
    painter.setFont(noLimitFont());
    painter.setPen(Tokens::Colors::tertiaryText(p));
    // The text area spans the widget's height, not the bar's, so words taller than a thin bar are
    // not clipped. The limit of 0 avoids a negative width in a widget under 4 px wide.
    const QRectF text(bar.left() + 4, 0, std::max(0.0, bar.width() - 4), height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(noLimit));
}

} // namespace tw
