// Painting a ledger tile and measuring its natural height.
#include "Features/OverviewView/LedgerTile.hpp"

#include "DesignSystem/LoadingRedaction.hpp"
#include "DesignSystem/MonospacedDigits.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/OverviewView/OverviewPalette.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tw {
namespace {

// Paints one ledger tile directly, without child widgets, from a copy of its model. The height
// follows from the number of rows and the fonts, while the big figure's scale follows from the
// width and is worked out anew at each paint. sizeHint and paintEvent step down the tile with the
// same paddings, line heights and spacings, so a change to one must be made in the other. While
// loading redaction applies, each text is replaced by a placeholder in the same place, so the
// layout does not jump.
constexpr double padding = 10;
constexpr double radius = 10;
constexpr double rowSpacing = 3;
constexpr double dotSide = 6;
constexpr double headingSpacing = 5;

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

double lineHeight(const QFont& font) {
    return QFontMetricsF(font).height();
}

} // namespace

LedgerTile::LedgerTile(const detail::LedgerModel::Tile& tile, QWidget* parent)
    : QWidget(parent)
    , tile_(tile) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(qt(tile_.title));
}

void LedgerTile::setTile(const detail::LedgerModel::Tile& tile) {
    if (tile == tile_) {
        return;
    }
    // Only the row count can alter the height, so a new amount or colour needs just a repaint, not
    // a new layout pass.
    const bool resized = tile.rows.size() != tile_.rows.size() || tile.rows.empty() != tile_.rows.empty();
    tile_ = tile;
    setAccessibleName(qt(tile_.title));
    if (resized) {
        updateGeometry();
    }
    update();
}

QString LedgerTile::title() const {
    return qt(tile_.title);
}

QStringList LedgerTile::amounts() const {
    QStringList texts;
    for (const auto& row : tile_.rows) {
        texts << qt(row.amount);
    }
    return texts;
}

QFont LedgerTile::figureFont() {
    QFont font = Tokens::Typography::metricLarge();
    // The size is repeated in paintEvent, where the shrunken font is derived from it; both must
    // stay equal, or the measured scale would not match what is drawn.
    font.setPixelSize(20);
    font.setWeight(QFont::DemiBold);
    return font;
}

double LedgerTile::figureScale() const {
    // Without this, front() would be read from an empty list.
    if (tile_.rows.empty()) {
        return 1.0;
    }
    // Measured at full size with the same digit spacing that paintEvent draws with; plain font
    // metrics could give another width.
    const double natural = detail::MonospacedDigits::width(figureFont(), qt(tile_.rows.front().amount));
    return detail::LedgerModel::figureScale(natural, content().width());
}

QRectF LedgerTile::content() const {
    return QRectF(rect()).adjusted(padding, padding, -padding, -padding);
}

QSize LedgerTile::sizeHint() const {
    // The first figure's line is counted even without rows, since the dash takes its place; a tile
    // with no rows and one with a single row are equally high.
    double height = padding * 2 + lineHeight(Tokens::Typography::caption()) + rowSpacing + lineHeight(figureFont());
    if (tile_.rows.size() > 1) {
        // Three currencies add two smaller lines, each with its gap above.
        height += static_cast<double>(tile_.rows.size() - 1) * (rowSpacing + lineHeight(Tokens::Typography::metric()));
    }
    // Rounded up so that a fractional line height does not cut the last row.
    return {140, static_cast<int>(std::ceil(height))};
}

QSize LedgerTile::minimumSizeHint() const {
    return {80, sizeHint().height()};
}

void LedgerTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();

    // The card, its edge stroked inside the shape.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A pen 1 wide reaches half a pixel to each side of its path. The inset of 0.5 keeps the whole
    // edge inside the widget, and lowering the radius from 10 to 9.5 gives the outer edge the full
    // 10.
    painter.setPen(QPen(Tokens::Colors::separator(pal), 1));
    painter.setBrush(Tokens::Colors::cardBackground(pal));
    painter.drawRoundedRect(card, radius - 0.5, radius - 0.5);

    const QRectF box = content();
    const bool redacted = LoadingRedaction::appliesTo(this);
    const QFont& caption = Tokens::Typography::caption();
    const double captionHeight = lineHeight(caption);

    // Heading.
    painter.setPen(Qt::NoPen);
    painter.setBrush(detail::OverviewPalette::color(tile_.dot, pal));
    // Centred on the caption line: with a caption 14 high, the dot of 6 starts 4 below the top.
    painter.drawEllipse(QRectF(box.left(), box.top() + (captionHeight - dotSide) / 2, dotSide, dotSide));
    const QRectF heading(box.left() + dotSide + headingSpacing, box.top(), box.width() - dotSide - headingSpacing,
                         captionHeight);
    const QColor secondary = Tokens::Colors::secondaryText(pal);
    if (redacted) {
        LoadingRedaction::paintPlaceholder(painter, heading, caption, title(), Qt::AlignLeft | Qt::AlignVCenter, false,
                                           secondary);
    } else {
        painter.setFont(caption);
        painter.setPen(secondary);
        painter.drawText(heading, Qt::AlignLeft | Qt::AlignVCenter, title());
    }

    double y = box.top() + captionHeight + rowSpacing;
    const QFont full = figureFont();
    const double figureHeight = lineHeight(full);
    if (tile_.rows.empty()) {
        const QRectF line(box.left(), y, box.width(), figureHeight);
        const QColor tertiary = Tokens::Colors::tertiaryText(pal);
        if (redacted) {
            LoadingRedaction::paintPlaceholder(painter, line, full, QStringLiteral("—"),
                                               Qt::AlignLeft | Qt::AlignVCenter, false, tertiary);
        } else {
            painter.setFont(full);
            painter.setPen(tertiary);
            painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("—"));
        }
        // Returns before the painter's state is saved below, so save and restore stay paired.
        return;
    }

    painter.save();
    // At the 60 % floor an amount can still be wider than the tile, and the smaller rows never
    // shrink; the clip cuts both at the padding instead of letting them run over the card's edge.
    painter.setClipRect(QRectF(box.left(), y, box.width(), box.bottom() - y));
    QFont shrunk = full;
    // Rounded down so that the text does not outgrow the measured fit: a scale of 0.77 gives 15.4,
    // drawn at 15 px. The lower bound of 1 is there because Qt refuses a pixel size of 0.
    shrunk.setPixelSize(std::max(1, static_cast<int>(std::floor(20 * figureScale()))));
    const QString big = qt(tile_.rows.front().amount);
    const QRectF bigLine(box.left(), y, box.width(), figureHeight);
    const QColor tint = detail::OverviewPalette::color(tile_.tint, pal);
    if (redacted) {
        LoadingRedaction::paintPlaceholder(painter, bigLine, shrunk, big, Qt::AlignLeft | Qt::AlignVCenter, false,
                                           tint);
    } else {
        const QFontMetricsF metrics(shrunk);
        painter.setPen(tint);
        // The shrunken text is centred in the full-size line. With a line of 24 and a font of
        // height 18 and ascent 14, the baseline lies 3 + 14 = 17 below y.
        const double baseline = y + (figureHeight - metrics.height()) / 2 + metrics.ascent();
        detail::MonospacedDigits::draw(painter, QPointF(box.left(), baseline), shrunk, big);
    }
    // Advances by the full-size height, whatever the scale, so the rows beneath stay put as the
    // tile narrows and agree with sizeHint.
    y += figureHeight;

    const QFont& metric = Tokens::Typography::metric();
    const QFontMetricsF metricMetrics(metric);
    for (std::size_t i = 1; i < tile_.rows.size(); ++i) {
        y += rowSpacing;
        const QString text = qt(tile_.rows[i].amount);
        const QRectF line(box.left(), y, box.width(), metricMetrics.height());
        if (redacted) {
            LoadingRedaction::paintPlaceholder(painter, line, metric, text, Qt::AlignLeft | Qt::AlignVCenter, false,
                                               secondary);
        } else {
            painter.setPen(secondary);
            detail::MonospacedDigits::draw(painter, QPointF(box.left(), y + metricMetrics.ascent()), metric, text);
        }
        y += metricMetrics.height();
    }
    painter.restore();
}

} // namespace tw
