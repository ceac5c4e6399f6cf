// Status chip drawing.
#include "Features/Settings/StatusChip.hpp"

#include "AppKit/SystemColors.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/Tokens.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tw {

namespace {

// Paints a capsule with a dot and a word, and asks for just the size they need. The text and tint
// are the whole state, replaced together by set(). The size hint and the painting share these
// measures and one font, so they must change together. Colours are looked up at each paint, so the
// chip stores no colour that a palette change could leave stale.
constexpr double dot = 5;
constexpr double gap = 4;
constexpr double horizontalPadding = 6;
constexpr double verticalPadding = 2;

} // namespace

StatusChip::StatusChip(const QString& text, StatusChipTint tint, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , tint_(tint) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

// A new text can change the width, so the layout is told to ask for the size again; the repaint is
// still needed when only the tint differs.
void StatusChip::set(const QString& text, StatusChipTint tint) {
    if (text == text_ && tint == tint_) {
        return;
    }
    text_ = text;
    tint_ = tint;
    setAccessibleName(text);
    updateGeometry();
    update();
}

// Hides QWidget::font(), so measuring and painting use this font and setFont() on a chip has no
// effect on either. It is built on first use and then shared by all chips.
const QFont& StatusChip::font() {
    static const QFont chip = [] {
        QFont font = Tokens::Typography::caption();
        font.setPixelSize(10);
        font.setWeight(QFont::Medium);
        return font;
    }();
    return chip;
}

QColor StatusChip::color(StatusChipTint tint, const QPalette& palette) {
    switch (tint) {
    case StatusChipTint::tertiaryText:
        return Tokens::Colors::tertiaryText(palette);
    case StatusChipTint::secondaryText:
        return Tokens::Colors::secondaryText(palette);
    case StatusChipTint::error:
        return Tokens::Colors::error();
    case StatusChipTint::orange:
        return SystemColors::orange(palette);
    case StatusChipTint::success:
        return Tokens::Colors::success();
    case StatusChipTint::warning:
        return Tokens::Colors::severity(UsageSeverityToken::warning, palette);
    case StatusChipTint::critical:
        return Tokens::Colors::severity(UsageSeverityToken::critical, palette);
    }
    // Reached only by a value outside the enum, as each named tint returns above.
    return Tokens::Colors::tertiaryText(palette);
}

QSize StatusChip::sizeHint() const {
    const QFontMetricsF metrics(font());
    // A word 30 wide gives 12 + 5 + 4 + 30 = 51. In paintEvent the dot then spans 6 to 11 and the
    // word starts at 15, ending at 45 with the right padding of 6 left over.
    const double width = horizontalPadding * 2 + dot + gap + metrics.horizontalAdvance(text_);
    const double height = verticalPadding * 2 + metrics.height();
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void StatusChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = color(tint_, palette());
    const QRectF bounds(0, 0, width(), height());
    detail::Shapes::fill(painter, bounds, bounds.height() / 2, Tokens::Colors::withOpacity(tint, 0.12));
    const QRectF dotRect(horizontalPadding, (bounds.height() - dot) / 2, dot, dot);
    detail::Shapes::fill(painter, dotRect, dot / 2, tint);
    painter.setFont(font());
    painter.setPen(color(chipTextTint(tint_), palette()));
    const QRectF textRect(dotRect.right() + gap, 0, bounds.width() - dotRect.right() - gap, bounds.height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text_);
}

} // namespace tw
