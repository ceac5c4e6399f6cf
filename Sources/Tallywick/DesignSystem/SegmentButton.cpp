// Segment drawing and the shared track geometry.
#include "DesignSystem/SegmentButton.hpp"

#include "DesignSystem/SegmentSelection.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/Tokens.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tw::detail {
namespace {

// One half draws a single segment, the other lays out and paints the track that holds a row of
// them. set() stores the state that the size hints and the painting read, and both count the
// chevron through chevron(), so the room asked for matches what is drawn. On the track, place()
// assigns the geometry that markerFrame() reads back, so the marker's frame is current only after
// place() has run; paint() takes that frame as an argument.
constexpr double chevronSize = 7;
constexpr double chevronSpacing = 3;
constexpr double verticalPadding = 5;
// Keeps a segment's text off the marker's rounded ends.
constexpr double sideRoom = 8;
// The least title width the minimum size leaves room for.
constexpr double minimumTitle = 14;

} // namespace

SegmentButton::SegmentButton(QWidget* parent)
    : SelectableButton(parent) {
    setFocusPolicy(Qt::TabFocus);
    // With equal stretch the segments share the row evenly while each fits its title; in a row too
    // narrow for every title they shrink and cut their titles short.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SegmentButton::set(const std::string& title, bool isOn, bool hasChevron) {
    const QString text = QString::fromStdString(title);
    isOn_ = isOn;
    hasChevron_ = hasChevron;
    setText(text);
    setAccessibleName(text);
    setSelectedForAccessibility(isOn);
    setFont(isOn_ ? Tokens::Typography::captionStrong() : Tokens::Typography::caption());
    updateGeometry();
    update();
}

double SegmentButton::chevron() const {
    // Includes the gap before the symbol and is zero without one, so callers can add it
    // unconditionally.
    return hasChevron_ ? chevronSpacing + SymbolTable::boxSize(chevronSize) : 0;
}

QSize SegmentButton::sizeHint() const {
    // Measured in the strong font whether on or off, so selecting a segment does not change the
    // width it asks for.
    const QFontMetricsF metrics(Tokens::Typography::captionStrong());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + chevron() + sideRoom)),
            static_cast<int>(std::ceil(metrics.height() + 2 * verticalPadding))};
}

QSize SegmentButton::minimumSizeHint() const {
    // The title is not measured here, so without a chevron even a long one may shrink to 8 + 14 =
    // 22 px.
    return {static_cast<int>(std::ceil(chevron() + sideRoom + minimumTitle)), sizeHint().height()};
}

void SegmentButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& p = palette();
    const QColor ink = isOn_ ? Tokens::Colors::primary(p) : Tokens::Colors::secondaryText(p);
    const QRectF bounds = rect();
    const QFontMetricsF metrics(font());
    // The title gets its own width or what the side room and chevron leave, never below zero: in
    // 60 px without a chevron, a title 70 wide gets 52.
    const double titleWidth =
        std::min(metrics.horizontalAdvance(text()), std::max(0.0, bounds.width() - sideRoom - chevron()));
    // Title and chevron are centred as one group, not the title alone.
    double x = bounds.center().x() - (titleWidth + chevron()) / 2;
    painter.setFont(font());
    painter.setPen(ink);
    // The spare pixel keeps a title that just fits from being cut short by rounding.
    painter.drawText(QRectF(x, bounds.top(), titleWidth + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text(), Qt::ElideRight, titleWidth + 1));
    if (hasChevron_) {
        x += titleWidth + chevronSpacing;
        const double side = SymbolTable::boxSize(chevronSize);
        painter.drawImage(
            QRectF(x, bounds.center().y() - side / 2, side, side),
            SymbolTable::image("chevron.down", chevronSize, ink, SymbolWeight::bold, devicePixelRatioF()));
    }
}

void SegmentTrackGeometry::place(const std::vector<SelectableButton*>& segments, const std::vector<double>& widths,
                                 int trackHeight) {
    double x = padding;
    // Stops at the shorter list; segments without a width keep their old geometry.
    for (size_t i = 0; i < segments.size() && i < widths.size(); ++i) {
        // Both edges are rounded from the running position, so rounding errors do not add up. From
        // x = 2 with no spacing, three widths of 33.4 give edges 2, 35, 69 and 102: segments of
        // 33, 34 and 33 without gaps.
        const int left = static_cast<int>(std::lround(x));
        const int right = static_cast<int>(std::lround(x + widths[i]));
        // A track lower than its two paddings gives a height of zero, not a negative one.
        segments[i]->setGeometry(left, static_cast<int>(padding), right - left,
                                 std::max(0, trackHeight - static_cast<int>(2 * padding)));
        x += widths[i] + spacing;
    }
}

void SegmentTrackGeometry::paint(QPainter& painter, const QRectF& bounds, const std::optional<QRectF>& frame,
                                 const QPalette& palette) {
    // A radius of half the height rounds the ends fully. The track is filled first so that the
    // marker lies on top.
    Shapes::fill(painter, bounds, bounds.height() / 2,
                 Tokens::Colors::withOpacity(Tokens::Colors::primary(palette), 0.06));
    if (frame) {
        SegmentSelection::paint(painter, *frame, palette);
    }
}

std::optional<QRectF> SegmentTrackGeometry::markerFrame(const std::vector<SelectableButton*>& segments,
                                                        const std::vector<bool>& isOn) {
    std::optional<QRectF> frame;
    for (size_t i = 0; i < segments.size() && i < isOn.size(); ++i) {
        if (isOn[i]) {
            // If several flags are set the last one wins; with none set the result is empty and
            // paint() draws only the track.
            frame = QRectF(segments[i]->geometry());
        }
    }
    return frame;
}

} // namespace tw::detail
