// Fitting and drawing one line of text.
#include "AppKit/FittedText.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tw {
namespace {

// One slot per thread: an Observer fills it and puts the earlier one back when it goes, so nested
// observers must end in reverse order. While it is empty, draw reports nothing.
thread_local std::function<void(const FittedText::Line&)> observer;

QFont sized(QFont font, double pixels) {
    // Qt takes whole pixel sizes above zero only. Rounding down keeps the font within the size
    // asked for: 14.4 gives 14, and 0.6 gives 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::floor(pixels))));
    return font;
}

} // namespace

FittedText::Observer::Observer(std::function<void(const Line&)> observe)
    : previous_(std::exchange(observer, std::move(observe))) {}

FittedText::Observer::~Observer() {
    observer = std::move(previous_);
}

QFontMetricsF FittedText::metrics(const QFont& font, const QPaintDevice* device) {
    return device != nullptr ? QFontMetricsF(font, device) : QFontMetricsF(font);
}

double FittedText::reach(const QFontMetricsF& metrics, const QString& text, int alignment) {
    const double advance = metrics.horizontalAdvance(text);
    // Taking the first or last character of an empty string is undefined, so empty text leaves
    // before the bearings are read.
    if (text.isEmpty()) {
        return advance;
    }
    if (alignment & Qt::AlignRight) {
        return advance - std::max(0.0, metrics.leftBearing(text.front()));
    }
    return advance - std::max(0.0, metrics.rightBearing(text.back()));
}

QFont FittedText::fitted(const QString& text, QFont font, double width, double minimumScale, const QPaintDevice* device,
                         int alignment) {
    // A font set in points reports -1 here; the loop then never runs and the font comes back as it
    // was given.
    const double full = font.pixelSize();
    const double least = full * minimumScale;
    double size = full;
    // Whole pixel sizes down to the least one: the first that fits is the largest that does.
    while (size > least && reach(metrics(font, device), text, alignment) > width) {
        // From 20 pixels at a scale of 0.72 the sizes tried are 19, 18, 17, 16, 15 and 14.4, the
        // last set as 14. The loop ends there even if the text is still too wide, which draw then
        // handles by cutting it.
        size = std::max(least, size - 1);
        font = sized(font, size);
    }
    return font;
}

QFont FittedText::draw(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, int alignment,
                       double minimumScale) {
    const QFont used = fitted(text, font, box.width(), minimumScale, painter.device(), alignment);
    const QFontMetricsF measured = metrics(used, painter.device());
    const QString shown =
        reach(measured, text, alignment) <= box.width() ? text : measured.elidedText(text, Qt::ElideRight, box.width());
    painter.setFont(used);
    painter.drawText(box, alignment | Qt::TextSingleLine, shown);
    if (observer) {
        observer(
            Line{text, shown, box, used, static_cast<double>(font.pixelSize()), reach(measured, shown, alignment)});
    }
    return used;
}

} // namespace tw
