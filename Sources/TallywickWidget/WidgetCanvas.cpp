// Drawing of the widget kit with QPainter.
#include "WidgetCanvas.hpp"

#include "AppKit/Appearance.hpp"
#include "AppKit/FittedText.hpp"
#include "SFSymbols/SymbolTable.hpp"
#include "Support/Widget/WidgetRules.hpp"

#include <QDateTime>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tw {
namespace {

// Draws the parts of a widget tile with one borrowed QPainter, in colours derived from the palette
// and a dark flag that are both fixed at construction. The larger pieces, such as the header and
// the labelled value, are composed from text() and symbol(), which return the space they used so
// the caller can place what follows. Widths are measured against the painter's own device, so a
// fit decided by measuring holds when the text is drawn. The pieces leave their pen and font set
// on the painter, so each one sets what it needs before drawing.
QFont sized(double pixels, QFont::Weight weight) {
    QFont font;
    // QFont accepts only pixel sizes above zero, hence the floor of 1. Fractions round to the
    // nearest whole pixel, so 12.5 becomes 13.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    font.setWeight(weight);
    return font;
}

QColor withAlpha(QColor colour, double alpha) {
    // Replaces the colour's alpha instead of scaling it; dayBars multiplies the old alpha in
    // itself where it has to survive.
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

} // namespace

QFont WidgetType::title() {
    // Built on the first call and not during static initialisation, since fonts need the
    // application object to exist.
    static const QFont font = sized(13, QFont::DemiBold);
    return font;
}
QFont WidgetType::label() {
    static const QFont font = sized(11, QFont::Medium);
    return font;
}
QFont WidgetType::caption() {
    static const QFont font = sized(10, QFont::Normal);
    return font;
}
QFont WidgetType::figure(double size) {
    return sized(size, QFont::DemiBold);
}

QFontMetricsF WidgetCanvas::metrics(const QFont& font) const {
    return FittedText::metrics(font, painter_.device());
}

// The painter is held by reference and must outlive the canvas. The palette is copied and darkness
// is decided once, so a changed palette needs a new canvas.
WidgetCanvas::WidgetCanvas(QPainter& painter, const QPalette& palette, double devicePixelRatio)
    : painter_(painter)
    , palette_(palette)
    , dpr_(devicePixelRatio)
    , dark_(Appearance::isDark(palette)) {
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.setRenderHint(QPainter::TextAntialiasing);
}

QColor WidgetCanvas::primary() const {
    return palette_.color(QPalette::WindowText);
}
QColor WidgetCanvas::secondary() const {
    // The softer text tones are the primary colour made translucent, so they blend with whichever
    // ground lies beneath.
    return withAlpha(primary(), 0.6);
}
QColor WidgetCanvas::tertiary() const {
    return withAlpha(primary(), 0.42);
}
QColor WidgetCanvas::quaternary() const {
    return withAlpha(primary(), dark_ ? 0.16 : 0.11);
}
QColor WidgetCanvas::orange() const {
    return dark_ ? QColor(255, 159, 10) : QColor(230, 126, 0);
}
QColor WidgetCanvas::red() const {
    return dark_ ? QColor(255, 69, 58) : QColor(230, 45, 40);
}
QColor WidgetCanvas::moneyIn() const {
    const WidgetRules::Rgb c = WidgetRules::moneyIn;
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue));
}

QColor WidgetCanvas::accent(uint32_t hex) const {
    const std::optional<WidgetRules::Rgb> c = WidgetRules::accent(hex);
    if (!c) {
        return primary();
    }
    return QColor::fromRgbF(static_cast<float>(c->red), static_cast<float>(c->green), static_cast<float>(c->blue));
}

void WidgetCanvas::background(const QRectF& tile) {
    const QColor ground = dark_ ? QColor(38, 38, 40) : QColor(255, 255, 255);
    QPainterPath card;
    // The half-pixel inset keeps the 1 px outline inside the tile: for a tile from 0 to 100 the
    // path runs from 0.5 to 99.5 and its stroke covers exactly 0 to 100.
    card.addRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    painter_.fillPath(card, ground);
    painter_.setPen(QPen(dark_ ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 26), 1));
    painter_.drawPath(card);
}

double WidgetCanvas::lineHeight(const QFont& font) {
    return std::ceil(QFontMetricsF(font).height());
}

double WidgetCanvas::text(const QRectF& box, const QString& text, QFont font, const QColor& colour, double minimumScale,
                          Qt::Alignment align) {
    // The line is as tall as the font it ends up drawn in; fitting measures in that very font on the
    // very device it is drawn with, so what fits here fits there.
    const QFont used = FittedText::fitted(text, font, box.width(), minimumScale, painter_.device(), align);
    // Only the box's position and width count. Its height is ignored, which lets labelledValue
    // pass 0 and add up the returned heights.
    const QRectF line(box.x(), box.y(), box.width(), std::ceil(metrics(used).height()));
    painter_.setPen(colour);
    FittedText::draw(painter_, line, text, font, static_cast<int>(align | Qt::AlignVCenter), minimumScale);
    return line.height();
}

double WidgetCanvas::symbol(double x, double centreY, const std::string& name, double pointSize, const QColor& colour,
                            bool semibold) {
    const QImage image =
        SymbolTable::image(name, pointSize, colour, semibold ? SymbolWeight::semibold : SymbolWeight::medium, dpr_);
    // Returning 0 tells header() that nothing was drawn, so the title starts at the left edge
    // without a gap.
    if (image.isNull()) {
        return 0;
    }
    const double side = SymbolTable::boxSize(pointSize);
    painter_.drawImage(QRectF(x, centreY - side / 2, side, side), image);
    return side;
}

double WidgetCanvas::header(const QRectF& box, const QString& title, const std::string& symbolName,
                            const QColor& accentColour, const std::optional<double>& date) {
    const double height = lineHeight(WidgetType::title());
    const double centre = box.y() + height / 2;
    double x = box.x();
    if (!symbolName.empty()) {
        const double used = symbol(x, centre, symbolName, 11, accentColour, true);
        if (used > 0) {
            x += used + 5;
        }
    }
    double right = box.right();
    if (date) {
        const QString shown = time(*date);
        const double width = std::ceil(metrics(WidgetType::caption()).horizontalAdvance(shown));
        const double titleWidth = metrics(WidgetType::title()).horizontalAdvance(title);
        // The whole unshortened title must fit beside the time with a 4 px gap. With x at 20, a 60
        // px title and a 30 px time need 114, which fits a right edge of 120; a 70 px title needs
        // 124, so the time is left out.
        if (x + titleWidth + 4 + width <= right) {
            text(QRectF(right - width, centre - lineHeight(WidgetType::caption()) / 2, width, height), shown,
                 WidgetType::caption(), tertiary(), 1.0, Qt::AlignRight);
            right -= width + 4;
        }
    }
    text(QRectF(x, box.y(), std::max(0.0, right - x), height), title, WidgetType::title(), primary());
    return height;
}

void WidgetCanvas::dayBars(const QRectF& box, const std::vector<double>& values, const QColor& accentColour,
                           double spacing) {
    if (values.empty() || box.width() <= 0 || box.height() <= 0) {
        return;
    }
    const std::vector<WidgetRules::Bar> bars = WidgetRules::dayBars(values, box.height());
    const double count = static_cast<double>(bars.size());
    // The gaps are taken off first and the rest is shared out: 7 bars with 3 px gaps in 158 px get
    // (158 - 18) / 7 = 20 px each. The floor keeps a bar at least 1 px wide.
    const double width = std::max(1.0, (box.width() - spacing * (count - 1)) / count);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const double height = std::min(box.height(), bars[i].height);
        const QRectF bar(box.x() + static_cast<double>(i) * (width + spacing), box.bottom() - height, width, height);
        QPainterPath path;
        path.addRoundedRect(bar, 1.5, 1.5);
        // The bar's opacity scales the accent's own alpha: an accent at 0.5 with a bar at 0.4 is
        // painted at 0.2.
        painter_.fillPath(path, withAlpha(accentColour, accentColour.alphaF() * bars[i].opacity));
    }
}

double WidgetCanvas::meter(double x, double y, double width, double percent, const QColor& tint) {
    constexpr double height = 5;
    QPainterPath track;
    track.addRoundedRect(QRectF(x, y, width, height), height / 2, height / 2);
    painter_.fillPath(track, quaternary());
    QPainterPath fill;
    // The fill is capped at the track's width, so it cannot run past the end of the capsule.
    fill.addRoundedRect(QRectF(x, y, std::min(width, WidgetRules::meterFill(percent, width)), height), height / 2,
                        height / 2);
    painter_.fillPath(fill, WidgetRules::meterIsRed(percent) ? red() : tint);
    return height;
}

double WidgetCanvas::labelledValue(const QRectF& box, const QString& label, const QString& value, const QColor& tint,
                                   double size) {
    double y = box.y();
    y += text(QRectF(box.x(), y, box.width(), 0), label, WidgetType::label(), secondary());
    y += 1;
    // The figure may shrink to half its size before it is cut, so 24 px can go down to 12. The
    // height added is that of the font really used, so a shrunk value makes the block shorter.
    y += text(QRectF(box.x(), y, box.width(), 0), value, WidgetType::figure(size), tint, 0.5);
    return y - box.y();
}

void WidgetCanvas::emptyTile(const QRectF& box, const QString& message) {
    // The message is placed by the symbol's nominal box, not by what symbol() returns, so it stays
    // put even if no image is drawn.
    const double side = SymbolTable::boxSize(18);
    symbol(box.x(), box.y() + side / 2, "chart.bar.xaxis", 18, secondary(), false);
    painter_.setFont(WidgetType::label());
    painter_.setPen(secondary());
    // Drawn directly and not through text(), because the message may wrap over several lines.
    painter_.drawText(QRectF(box.x(), box.y() + side + 6, box.width(), box.height() - side - 6),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, message);
}

QString WidgetCanvas::time(double secondsSince1970) {
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(secondsSince1970 * 1000)));
    // Hours and minutes in the user's form; some locales' short form carries seconds too.
    const QLocale locale = QLocale::system();
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // A format of "HH:mm:ss" becomes "HH:mm"; one without ":ss" is left as it is.
    format.remove(QStringLiteral(":ss"));
    return locale.toString(moment.time(), format);
}

} // namespace tw
