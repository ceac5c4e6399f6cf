// Drawing the tray item's pictures: the strip of symbol and text, and the square slot.
#include "Shell/StatusItemRenderer.hpp"

#include "AppKit/SystemColors.hpp"
#include "DesignSystem/MonospacedDigits.hpp"
#include "DesignSystem/Tokens.hpp"
#include "SFSymbols/SymbolTable.hpp"
#include "Support/Popover/StatusItemPresentation.hpp"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace tw {

namespace {

QFont statusFont() {
    QFont font;
    font.setPixelSize(static_cast<int>(std::lround(StatusImageLayout::fontPixelSize)));
    font.setWeight(QFont::Medium);
    return font;
}

// The slot's figure font: the UI font, bold, at the smallest pixel size whose digits stand at
// least `digitHeight` high.
QFont figureFont(double digitHeight) {
    QFont font = QGuiApplication::font();
    font.setWeight(QFont::Bold);
    static std::map<std::pair<QString, int>, int> sizes;
    const auto key = std::make_pair(font.family(), static_cast<int>(std::lround(digitHeight * 100)));
    if (const auto found = sizes.find(key); found != sizes.end()) {
        font.setPixelSize(found->second);
        return font;
    }
    int pixels = std::max(1, static_cast<int>(std::floor(digitHeight)));
    for (; pixels < 8 * digitHeight + 8; ++pixels) {
        font.setPixelSize(pixels);
        // "1" stands on the baseline and reaches the digits' height without the overshoot of round ones.
        QPainterPath digits;
        digits.addText(0, 0, font, QStringLiteral("1"));
        if (digits.boundingRect().height() >= digitHeight) {
            break;
        }
    }
    sizes.emplace(key, pixels);
    font.setPixelSize(pixels);
    return font;
}

QColor faded(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(colour.alphaF() * alpha));
    return colour;
}

} // namespace

double TrayInk::luminance(const QColor& colour) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double TrayInk::contrast(const QColor& a, const QColor& b) {
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

TrayInk TrayInk::choose(std::optional<QColor> published, std::optional<QColor> panel) {
    static const QColor light(0xf5, 0xf5, 0xf5);
    static const QColor dark(0x1c, 0x1c, 0x1c);
    const bool panelKnown = panel && panel->isValid();
    if (published && published->isValid()) {
        QColor ink = *published;
        ink.setAlpha(255);
        // A tray may publish a colour that does not read on the panel it draws (its theme's
        // foreground over a panel themed apart): the panel we measured decides then.
        if (!panelKnown || contrast(ink, *panel) >= textContrast) {
            return {ink, std::nullopt, panel};
        }
    }
    if (panelKnown) {
        const bool lighter = contrast(light, *panel) >= contrast(dark, *panel);
        // Softened black and white where they reach text contrast; a mid-grey panel needs the pure ones.
        QColor ink = lighter ? light : dark;
        if (contrast(ink, *panel) < textContrast) {
            ink = lighter ? QColor(Qt::white) : QColor(Qt::black);
        }
        return {ink, std::nullopt, panel};
    }
    return {light, dark, std::nullopt};
}

QColor TrayInk::readable(const QColor& colour, double ratio) const {
    // Where the panel is unknown everything is drawn on the plate.
    const std::optional<QColor> ground = panel ? panel : plate;
    if (!ground || !colour.isValid()) {
        return colour;
    }
    QColor opaque = colour.toHsl();
    opaque.setAlpha(255);
    if (contrast(opaque, *ground) >= ratio) {
        return opaque;
    }
    // Lighter on a dark panel, darker on a light one, in small steps so the hue stays recognisable.
    const bool lighten = contrast(Qt::white, *ground) >= contrast(Qt::black, *ground);
    const float hue = opaque.hslHueF();
    const float saturation = opaque.hslSaturationF();
    for (float lightness = opaque.lightnessF(); lightness >= 0 && lightness <= 1;
         lightness += lighten ? 0.02F : -0.02F) {
        const QColor moved = QColor::fromHslF(hue, saturation, lightness);
        if (contrast(moved, *ground) >= ratio) {
            return moved.toRgb();
        }
    }
    return lighten ? QColor(Qt::white) : QColor(Qt::black);
}

QString TrayIcon::key() const {
    const auto colour = [](const std::optional<QColor>& c) { return c ? c->name(QColor::HexArgb) : QString(); };
    return QString::fromStdString(symbolName) + QLatin1Char('|') + QString::fromStdString(figure.text) +
           QLatin1Char('|') + (figure.share ? QString::number(*figure.share, 'f', 4) : QString()) + QLatin1Char('|') +
           colour(tint) + QLatin1Char('|') + ink.name(QColor::HexArgb) + QLatin1Char('|') +
           QString::fromStdString(monogram) + QLatin1Char('|') + colour(brand) + QLatin1Char('|') + colour(plate);
}

TrayIcon TrayIcon::make(const std::string& symbol, const StatusFigure& figure, StatusTint tint,
                        const ProviderDescriptorSummary* provider, const TrayInk& ink, const QPalette& palette) {
    TrayIcon icon{symbol, figure, std::nullopt, ink.ink};
    icon.plate = ink.plate;
    switch (tint) {
    case StatusTint::none:
        break;
    case StatusTint::orange:
        icon.tint = ink.readable(SystemColors::orange(palette), TrayInk::textContrast);
        break;
    case StatusTint::red:
        icon.tint = ink.readable(Tokens::Colors::error(), TrayInk::textContrast);
        break;
    }
    if (provider) {
        icon.monogram = StatusItemPresentation::markLetter(*provider);
    }
    if (!icon.monogram.empty() && provider->accentHex != 0) {
        // A letter beside a symbol reads as text; a disc only has to stand out as a shape.
        icon.brand = ink.readable(Tokens::Colors::provider(provider->accentHex),
                                  SymbolTable::contains(symbol) ? TrayInk::textContrast : TrayInk::graphicContrast);
    }
    return icon;
}

TrayIconLayout TrayIconLayout::make(QSizeF slot, bool hasSymbol, bool hasText, bool hasShare, bool besideMark) {
    const double w = slot.width();
    const double h = slot.height();
    // Trays set items edge to edge: a pixel of air on each side keeps neighbouring figures apart.
    constexpr double margin = 1;
    TrayIconLayout layout;
    const auto centred = [](double side, double left, double width, double top, double height) {
        return QRectF(left + std::round((width - side) / 2), top + std::round((height - side) / 2), side, side);
    };
    // The symbol in its square, or the symbol and its letter side by side, centred in the area.
    const auto place = [&](double side, double left, double width, double top, double height) {
        if (!besideMark) {
            layout.symbol = centred(side, left, width, top, height);
            return;
        }
        const double smaller = std::max(0.0, std::min(side, std::floor((width - 1) / 1.7)));
        const double letter = std::round(smaller * 0.7);
        const double x = left + std::round((width - (smaller + 1 + letter)) / 2);
        const double y = top + std::round((height - smaller) / 2);
        layout.symbol = QRectF(x, y, smaller, smaller);
        layout.mark = QRectF(x + smaller + 1, y, letter, smaller);
    };
    if (hasText && !hasSymbol) {
        // The figure alone, centred; a pool's gauge as a bar beneath it.
        double bottom = h;
        if (hasShare) {
            layout.gauge = QRectF(margin + 1, h - margin - 2, w - 2 * margin - 2, 2);
            layout.gaugeAcross = true;
            bottom = layout.gauge.top() - 1;
        }
        const double digits = std::max(minimumDigitHeight, std::floor(std::min(h * 0.55, bottom - 2)));
        layout.figure = QRectF(margin, std::round((bottom + digits) / 2) - digits, w - 2 * margin, digits);
        return layout;
    }
    if (hasText) {
        // The figure along the bottom, a gauge upright at the right edge, the symbol above.
        const double gaugeWidth = hasShare ? std::max(2.0, std::round(w * 0.1)) : 0;
        const double right = hasShare ? w - margin - gaugeWidth - 1 : w - margin;
        if (hasShare) {
            layout.gauge = QRectF(w - margin - gaugeWidth, margin, gaugeWidth, h - 2 * margin);
        }
        const double width = right - margin;
        const double digits = std::max(minimumDigitHeight, std::floor(h * 0.42));
        layout.figure = QRectF(margin, h - margin - digits, width, digits);
        const double above = layout.figure.top() - 1;
        place(std::max(0.0, std::min(above, width)), margin, width, 0, above);
        return layout;
    }
    if (hasShare) {
        // No figure: the share as a bar across the bottom, the symbol above it.
        const double bar = std::max(3.0, std::round(h * 0.18));
        layout.gauge = QRectF(margin + 1, h - margin - bar, w - 2 * margin - 2, bar);
        layout.gaugeAcross = true;
        const double above = layout.gauge.top() - 1;
        if (hasSymbol) {
            place(std::min(above, w - 2 * margin), margin, w - 2 * margin, 0, above);
        }
        return layout;
    }
    if (hasSymbol) {
        place(std::round(std::min(w, h) * 0.82), 0, w, 0, h);
    }
    return layout;
}

namespace {

// The parts of a figure drawn smaller than its digits: the percent sign and other marks, so the
// digits keep their height in the slot's width. A currency sign keeps the digits' size: smaller,
// its stroke through the S thins to nothing at the tray's size and "$412" reads "s412".
bool isSmallSign(QChar c) {
    return !c.isLetterOrNumber() && c != QLatin1Char('.') && c != QLatin1Char('-') && c != QLatin1Char(',') &&
           c.category() != QChar::Symbol_Currency;
}

constexpr double signScale = 0.72;
constexpr double symbolStroke = 1.25;

struct FigureRun {
    QString text;
    bool sign = false;     // drawn smaller
    bool currency = false; // a currency sign, drawn at the digits' size
};

std::vector<FigureRun> figureRuns(const QString& text) {
    std::vector<FigureRun> runs;
    for (const QChar c : text) {
        const bool sign = isSmallSign(c);
        const bool currency = c.category() == QChar::Symbol_Currency;
        if (runs.empty() || runs.back().sign != sign || runs.back().currency != currency) {
            runs.push_back({QString(), sign, currency});
        }
        runs.back().text += c;
    }
    return runs;
}

QFont signFont(const QFont& digits) {
    QFont font = digits;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(digits.pixelSize() * signScale))));
    return font;
}

// A redraw measures and draws the same few characters at the same few sizes again and again: their
// advances, outlines and the symbols known are looked up once and kept (a few hundred at most, as
// a figure's characters are digits, signs and a letter or two).
using GlyphKey = std::tuple<QString, int, int, QString>;

GlyphKey glyphKey(const QFont& font, const QString& text) {
    return {font.family(), font.pixelSize(), static_cast<int>(font.weight()), text};
}

double advance(const QFont& font, const QString& text) {
    static std::map<GlyphKey, double> advances;
    double total = 0;
    for (const QChar c : text) {
        const GlyphKey key = glyphKey(font, QString(c));
        auto found = advances.find(key);
        if (found == advances.end()) {
            found = advances.emplace(key, QFontMetricsF(font).horizontalAdvance(c)).first;
        }
        total += found->second;
    }
    return total;
}

const QPainterPath& glyphPath(const QFont& font, const QString& text) {
    static std::map<GlyphKey, QPainterPath> paths;
    const GlyphKey key = glyphKey(font, text);
    if (const auto found = paths.find(key); found != paths.end()) {
        return found->second;
    }
    QPainterPath path;
    path.addText(0, 0, font, text);
    return paths.emplace(key, std::move(path)).first->second;
}

bool hasSymbol(const std::string& name) {
    static std::map<std::string, bool, std::less<>> known;
    if (const auto found = known.find(name); found != known.end()) {
        return found->second;
    }
    return known.emplace(name, SymbolTable::contains(name)).first->second;
}

// What a currency sign's shape needs to read at the tray's sizes, measured once per font and kept.
// Drawn from its outline as it is, a sign's thin strokes fall between pixels: the euro's bars, a
// yen's or a rupee's, only grey the rows they cross, and "€1.1k" reads "C1.1k". So the outline is
// fitted to the pixel rows: every straight bar across the sign lands on whole rows, at least one
// thick, with at least one row clear between two, the rest of the outline following between them.
// Its upright strokes are found too: the figure is placed so that the tallest falls on a pixel
// column, and one narrowed below a pixel and a quarter is drawn wider.
struct SignShape {
    QPainterPath path;                   // fitted, its origin on the baseline, already standing centred on the digits
    QRectF bounds;                       // of `path`
    double digitTop = 0;                 // the digits' top, above the baseline (negative)
    bool barred = false;                 // it has bars fitted to the rows
    std::optional<double> uprightCentre; // the tallest upright stroke's middle, unnarrowed
    double uprightWidth = 0;             // the thinnest upright stroke, unnarrowed
};

// A straight stretch of the outline, across (`horizontal`) or upright.
struct Edge {
    double at;       // its row (across) or column (upright)
    double from, to; // the span it covers the other way, from < to
    bool forward;    // which way the outline runs along it
};

std::vector<Edge> straightEdges(const QPainterPath& path, bool horizontal, double shortest) {
    std::vector<Edge> edges;
    QPointF previous;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF point(e.x, e.y);
        if (e.isLineTo()) {
            const double along = horizontal ? point.x() - previous.x() : point.y() - previous.y();
            const double across = horizontal ? point.y() - previous.y() : point.x() - previous.x();
            if (std::abs(across) < 1e-3 && std::abs(along) >= shortest) {
                const double a = horizontal ? previous.x() : previous.y();
                const double b = horizontal ? point.x() : point.y();
                edges.push_back({horizontal ? point.y() : point.x(), std::min(a, b), std::max(a, b), along > 0});
            }
        }
        previous = point;
    }
    return edges;
}

// Pairs of opposite edges facing each other within `thickest` with ink between them: the two sides
// of a stroke (across the outline's counters the edges face each other too, with nothing between).
std::vector<std::pair<Edge, Edge>> strokes(const QPainterPath& path, const std::vector<Edge>& edges, bool horizontal,
                                           double thickest, double overlap) {
    std::vector<std::pair<Edge, Edge>> found;
    for (const Edge& a : edges) {
        const Edge* nearest = nullptr;
        for (const Edge& b : edges) {
            const double shared = std::min(a.to, b.to) - std::max(a.from, b.from);
            if (b.forward != a.forward && b.at > a.at && b.at - a.at <= thickest && shared >= overlap &&
                (!nearest || b.at < nearest->at)) {
                nearest = &b;
            }
        }
        if (!nearest) {
            continue;
        }
        const double along = (std::max(a.from, nearest->from) + std::min(a.to, nearest->to)) / 2;
        const double across = (a.at + nearest->at) / 2;
        if (path.contains(horizontal ? QPointF(along, across) : QPointF(across, along))) {
            found.emplace_back(a, *nearest);
        }
    }
    return found;
}

// Moves every row of the outline so each bar lands on whole pixel rows (see SignShape); nothing
// for an outline without bars.
std::optional<QPainterPath> fitRows(const QPainterPath& path) {
    const QRectF bounds = path.boundingRect();
    struct Bar {
        double top, bottom;
    };
    std::vector<Bar> bars;
    for (const auto& [top, bottom] :
         strokes(path, straightEdges(path, true, 0.25), true, bounds.height() * 0.25, 0.3)) {
        const Bar bar{top.at, bottom.at};
        const bool seen = std::any_of(bars.begin(), bars.end(), [&bar](const Bar& b) {
            return std::abs(b.top - bar.top) < 1e-3 && std::abs(b.bottom - bar.bottom) < 1e-3;
        });
        if (!seen) {
            bars.push_back(bar);
        }
    }
    if (bars.empty()) {
        return std::nullopt;
    }
    std::sort(bars.begin(), bars.end(), [](const Bar& a, const Bar& b) { return a.top < b.top; });
    // Where each bar's sides go: its top on a whole row, as thick as it was to the nearest row but
    // never under one, a clear row under the bar above it.
    std::vector<std::pair<double, double>> anchors; // (row before, row after), in order down the sign
    double clearFrom = -std::numeric_limits<double>::infinity();
    double placedBottom = -std::numeric_limits<double>::infinity();
    for (const Bar& bar : bars) {
        if (bar.top < placedBottom) {
            continue; // overlaps a bar already placed
        }
        const double thickness = std::max(1.0, std::round(bar.bottom - bar.top));
        const double top = std::max(std::round(bar.top), clearFrom);
        anchors.emplace_back(bar.top, top);
        anchors.emplace_back(bar.bottom, top + thickness);
        clearFrom = top + thickness + 1;
        placedBottom = bar.bottom;
    }
    const auto moved = [&anchors](double y) {
        if (y <= anchors.front().first) {
            return y + anchors.front().second - anchors.front().first;
        }
        for (std::size_t i = 1; i < anchors.size(); ++i) {
            const auto& [y0, to0] = anchors[i - 1];
            const auto& [y1, to1] = anchors[i];
            if (y <= y1) {
                return y1 - y0 < 1e-9 ? to1 : to0 + (y - y0) * (to1 - to0) / (y1 - y0);
            }
        }
        return y + anchors.back().second - anchors.back().first;
    };
    QPainterPath fitted = path;
    for (int i = 0; i < fitted.elementCount(); ++i) {
        const QPainterPath::Element e = fitted.elementAt(i);
        fitted.setElementPositionAt(i, e.x, moved(e.y));
    }
    return fitted;
}

const SignShape& signShape(const QFont& font, const QString& sign) {
    static std::map<std::tuple<QString, int, int, QString>, SignShape> shapes;
    const auto key = std::make_tuple(font.family(), font.pixelSize(), static_cast<int>(font.weight()), sign);
    if (const auto found = shapes.find(key); found != shapes.end()) {
        return found->second;
    }
    SignShape shape;
    const QPainterPath& outline = glyphPath(font, sign);
    shape.digitTop = glyphPath(font, QStringLiteral("1")).boundingRect().top();
    const QRectF glyph = outline.boundingRect();
    // Its strokes above and below the digits read only where both show: a "$" whose tail hangs below
    // the slot's edge reads "S". Centred on the digits it shows both; a sign with fitted bars moves
    // by whole rows only, so they stay on theirs.
    const std::optional<QPainterPath> fitted = fitRows(outline);
    const double centring = (shape.digitTop - glyph.top() - glyph.bottom()) / 2;
    shape.path = fitted ? fitted->translated(0, std::round(centring)) : outline.translated(0, centring);
    shape.barred = fitted.has_value();
    shape.bounds = shape.path.boundingRect();
    const auto uprights =
        strokes(outline, straightEdges(outline, false, glyph.height() * 0.08), false, glyph.width() * 0.4, 0.5);
    double tallest = 0;
    for (const auto& [left, right] : uprights) {
        const double height = std::min(left.to, right.to) - std::max(left.from, right.from);
        const double width = right.at - left.at;
        shape.uprightWidth = shape.uprightCentre ? std::min(shape.uprightWidth, width) : width;
        if (height > tallest) {
            tallest = height;
            shape.uprightCentre = (left.at + right.at) / 2;
        }
    }
    return shapes.emplace(key, std::move(shape)).first->second;
}

// How far a leading sign's ink reaches left of where the figure starts (the euro's bars do).
double leadingOverhang(const std::vector<FigureRun>& runs, const QFont& digits) {
    if (runs.empty() || !runs.front().currency) {
        return 0;
    }
    return std::max(0.0, -signShape(digits, runs.front().text).bounds.left());
}

// A currency sign with bars is narrowed less than the digits: narrowed as far, the euro's bars stand
// out from its bowl by half a pixel and read as part of it. (An upright stroke is widened instead.)
constexpr double signNarrowest = 0.8;

bool keepsItsWidth(const FigureRun& run, const QFont& digits) {
    return run.currency && signShape(digits, run.text).barred;
}

// A figure's width before narrowing, a barred sign's part (with the ink a leading sign puts left of
// where the figure starts, which would otherwise fall beside the plate and onto the panel) apart.
struct FigureWidths {
    double currency = 0;
    double rest = 0;

    double total() const { return currency + rest; }
    double drawn(double squeeze, double signSqueeze) const { return currency * signSqueeze + rest * squeeze; }
};

FigureWidths figureWidths(const std::vector<FigureRun>& runs, const QFont& digits) {
    const QFont signs = signFont(digits);
    FigureWidths widths;
    for (const FigureRun& run : runs) {
        (keepsItsWidth(run, digits) ? widths.currency : widths.rest) += advance(run.sign ? signs : digits, run.text);
    }
    (!runs.empty() && keepsItsWidth(runs.front(), digits) ? widths.currency : widths.rest) +=
        leadingOverhang(runs, digits);
    return widths;
}

// The letter of a monogram: bold, its capitals `height` high.
QFont letterFont(double height) {
    QFont font = QGuiApplication::font();
    font.setWeight(QFont::Bold);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(height / 0.72))));
    return font;
}

void drawLetter(QPainter& painter, const QRectF& box, const QString& letter, const QColor& colour, double height) {
    const QPainterPath& path = glyphPath(letterFont(height), letter);
    const QRectF bounds = path.boundingRect();
    const double scale = bounds.width() > box.width() ? box.width() / bounds.width() : 1.0;
    painter.save();
    painter.translate(box.center().x() - bounds.center().x() * scale, box.center().y() - bounds.center().y());
    painter.scale(scale, 1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(path);
    painter.restore();
}

// Where a figure's digits go once fitted into their box.
struct FittedFigure {
    std::vector<FigureRun> runs;
    QFont font;
    double digits = 0;      // the digits' height
    FigureWidths widths;    // before narrowing
    double squeeze = 1;     // the horizontal scale that makes it fit
    double signSqueeze = 1; // the currency sign's
    double x = 0;           // its left edge
    double baseline = 0;
    // How far a currency sign reaches above the digits' top and below their baseline.
    double signAbove = 0;
    double signBelow = 0;

    QRectF bounds() const { return QRectF(x, baseline - digits - signAbove, width(), digits + signAbove + signBelow); }
    double width() const { return widths.drawn(squeeze, signSqueeze); }
};

// A figure wider than its box is drawn lower first, never below the minimum, then narrower.
FittedFigure fitFigure(const QString& text, const TrayIconLayout& layout) {
    FittedFigure fitted;
    fitted.runs = figureRuns(text);
    const QRectF box = layout.figure;
    fitted.font = figureFont(box.height());
    fitted.widths = figureWidths(fitted.runs, fitted.font);
    fitted.digits = box.height();
    if (fitted.widths.total() > box.width() && fitted.digits > TrayIconLayout::minimumDigitHeight) {
        fitted.digits = std::max(TrayIconLayout::minimumDigitHeight,
                                 std::floor(fitted.digits * box.width() / fitted.widths.total()));
        fitted.font = figureFont(fitted.digits);
        fitted.widths = figureWidths(fitted.runs, fitted.font);
    }
    // A full-size currency sign costs the digits a little more of their width ("$412" at 22 px).
    const double narrowest = fitted.widths.currency > 0 ? 0.55 : 0.6;
    // The narrowing that fits the box, the sign narrowed no further than its own floor.
    const auto narrow = [&](FittedFigure& f) {
        const double total = f.widths.total();
        double squeeze = total > box.width() ? box.width() / total : 1.0;
        if (squeeze < signNarrowest && f.widths.currency > 0 && f.widths.rest > 0) {
            squeeze = (box.width() - f.widths.currency * signNarrowest) / f.widths.rest;
        }
        f.squeeze = std::clamp(squeeze, narrowest, 1.0);
        f.signSqueeze = std::max(f.squeeze, signNarrowest);
    };
    narrow(fitted);
    // Narrowed as far as it reads, a long figure ("€1.1k") can still be wider than its box. Beside an
    // upright gauge it only runs over the gauge; across the slot it runs into the next item's, and a
    // figure that meets its neighbour reads as one with it: smaller digits then.
    const bool spansSlot = layout.gauge.isEmpty() || layout.gaugeAcross;
    while (spansSlot && fitted.width() > box.width() && fitted.digits > TrayIconLayout::smallestDigitHeight) {
        fitted.digits -= 1;
        fitted.font = figureFont(fitted.digits);
        fitted.widths = figureWidths(fitted.runs, fitted.font);
        narrow(fitted);
    }
    // Even at the smallest digits: narrower still rather than off the plate, where light ink on a
    // light panel shows nothing of the sign's bars.
    if (spansSlot && fitted.width() > box.width()) {
        fitted.squeeze = fitted.signSqueeze = box.width() / fitted.widths.total();
    }
    fitted.x = box.left() + (box.width() - fitted.width()) / 2;
    // A currency sign's upright stroke is about a pixel wide once narrowed: centred on a pixel it
    // inks that pixel, between two it only greys both. Pixels, not device pixels: a host that
    // draws a 2x or 3x picture at a third of its size (Xfce) then finds it on a pixel too.
    const auto squeezeOf = [&fitted](const FigureRun& run) {
        return keepsItsWidth(run, fitted.font) ? fitted.signSqueeze : fitted.squeeze;
    };
    double before = fitted.runs.empty() ? 0 : leadingOverhang(fitted.runs, fitted.font) * squeezeOf(fitted.runs[0]);
    for (const FigureRun& run : fitted.runs) {
        if (run.currency) {
            const SignShape& shape = signShape(fitted.font, run.text);
            if (shape.uprightCentre) {
                const double centre = fitted.x + before + *shape.uprightCentre * squeezeOf(run);
                fitted.x += std::floor(centre) + 0.5 - centre;
            }
            fitted.signAbove = std::max(0.0, shape.digitTop - shape.bounds.top());
            fitted.signBelow = std::max(0.0, shape.bounds.bottom());
            break;
        }
        before += advance(run.sign ? signFont(fitted.font) : fitted.font, run.text) * fitted.squeeze;
    }
    // On the box's bottom beneath a symbol; centred in it when the figure stands alone.
    fitted.baseline = layout.symbol.isEmpty() ? std::round(box.center().y() + fitted.digits / 2) : box.bottom();
    return fitted;
}

// A currency sign at `x` on the baseline, fitted to the pixel rows, its upright strokes no thinner
// than a tray symbol's once narrowed by `squeeze`: a thinner one is drawn twice, side by side, which
// widens it without thickening the bars or closing the rows between them.
void drawCurrency(QPainter& painter, double x, const QFont& font, const QString& text, const QColor& colour,
                  double squeeze) {
    const SignShape& shape = signShape(font, text);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const double stroke = shape.uprightWidth * squeeze;
    const double missing = shape.uprightCentre ? symbolStroke - stroke : 0;
    if (missing > 0 && stroke > 0) {
        // Copies no further apart than the stroke is wide, so together they ink it without a gap,
        // half the missing width to each side (in the painter's narrowed units).
        const int copies = static_cast<int>(std::ceil(missing / stroke)) + 1;
        const double half = missing / 2 / squeeze;
        for (int i = 0; i < copies; ++i) {
            painter.drawPath(shape.path.translated(x - half + 2 * half * i / (copies - 1), 0));
        }
    } else {
        painter.drawPath(shape.path.translated(x, 0));
    }
    painter.restore();
}

// Everything of the slot in its own colours, into a painter already at the slot's origin.
void drawContent(QPainter& painter, QSizeF slot, const TrayIcon& icon, double ratio) {
    const bool symbol = hasSymbol(icon.symbolName);
    const bool hasMonogram = !icon.monogram.empty();
    const QString text = QString::fromStdString(icon.figure.text);
    const TrayIconLayout layout = TrayIconLayout::make(slot, symbol || hasMonogram, !text.isEmpty(),
                                                       icon.figure.share.has_value(), symbol && hasMonogram);
    const QColor colour = icon.tint.value_or(icon.ink);
    const QString letter = QString::fromStdString(icon.monogram);
    const std::optional<FittedFigure> figure =
        text.isEmpty() ? std::nullopt : std::optional<FittedFigure>(fitFigure(text, layout));

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (icon.plate) {
        // On a panel of unknown colour everything sits on one dark plate, so light ink reads on a
        // light panel as on a dark one. An outline would do on one panel at the picture's own size,
        // but a host that draws the picture smaller thins it to nothing; a plate stays.
        QRectF drawn;
        for (const QRectF& part : {layout.symbol, layout.mark, figure ? figure->bounds() : QRectF(), layout.gauge}) {
            if (!part.isEmpty()) {
                drawn = drawn.isEmpty() ? part : drawn.united(part);
            }
        }
        // A pixel clear of the slot's sides, so trays that set items edge to edge show them apart.
        const QRectF ground = drawn.adjusted(-1, -1, 1, 1).intersected(QRectF(1, 0, slot.width() - 2, slot.height()));
        if (!ground.isEmpty()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(*icon.plate);
            painter.drawRoundedRect(ground, 2.5, 2.5);
        }
    }
    if (symbol && !layout.symbol.isEmpty()) {
        const double pointSize = layout.symbol.width() / SymbolTable::boxSize(1.0);
        // A tray symbol is a dozen pixels high: strokes under about a pixel and a quarter read as grey.
        const QImage glyph =
            SymbolTable::image(icon.symbolName, pointSize, colour, SymbolWeight::semibold, ratio, symbolStroke);
        painter.drawImage(layout.symbol, glyph);
        if (hasMonogram && !layout.mark.isEmpty()) {
            drawLetter(painter, layout.mark, letter, icon.brand.value_or(colour), layout.mark.height() * 0.8);
        }
    } else if (hasMonogram && !layout.symbol.isEmpty()) {
        // A disc in the brand's colour with the letter cut in the light or dark that stands out on it.
        const QColor disc = icon.brand.value_or(colour);
        const QColor on = TrayInk::contrast(Qt::white, disc) >= TrayInk::contrast(QColor(0x1c, 0x1c, 0x1c), disc)
                              ? QColor(Qt::white)
                              : QColor(0x1c, 0x1c, 0x1c);
        painter.setPen(Qt::NoPen);
        painter.setBrush(disc);
        painter.drawEllipse(layout.symbol);
        drawLetter(painter, layout.symbol, letter, on, layout.symbol.height() * 0.56);
    }
    if (figure) {
        const QFont small = signFont(figure->font);
        painter.save();
        painter.setClipRect(QRectF(0, 0, slot.width(), slot.height()));
        painter.setPen(colour);
        const auto squeezeOf = [&figure](const FigureRun& run) {
            return keepsItsWidth(run, figure->font) ? figure->signSqueeze : figure->squeeze;
        };
        double at = figure->x;
        if (!figure->runs.empty()) {
            at += leadingOverhang(figure->runs, figure->font) * squeezeOf(figure->runs.front());
        }
        for (const FigureRun& run : figure->runs) {
            const QFont& runFont = run.sign ? small : figure->font;
            const double squeeze = squeezeOf(run);
            painter.save();
            painter.translate(at, figure->baseline);
            painter.scale(squeeze, 1);
            if (run.currency) {
                drawCurrency(painter, 0, runFont, run.text, colour, squeeze);
            } else {
                painter.setFont(runFont);
                painter.drawText(QPointF(0, 0), run.text);
            }
            painter.restore();
            at += advance(runFont, run.text) * squeeze;
        }
        painter.restore();
    }
    if (icon.figure.share && !layout.gauge.isEmpty()) {
        const double share = std::clamp(*icon.figure.share, 0.0, 1.0);
        const QRectF track = layout.gauge;
        const double radius = std::min(track.width(), track.height()) / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(faded(icon.ink, 0.35));
        painter.drawRoundedRect(track, radius, radius);
        QRectF fill = track;
        if (layout.gaugeAcross) {
            fill.setWidth(track.width() * share);
        } else {
            fill.setTop(track.bottom() - track.height() * share);
        }
        if (!fill.isEmpty()) {
            painter.setBrush(colour);
            painter.drawRoundedRect(fill, radius, radius);
        }
    }
}

} // namespace

void StatusItemRenderer::drawTrayIcon(QPainter& painter, const QRectF& slot, const TrayIcon& icon) {
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.save();
    painter.translate(slot.topLeft());
    drawContent(painter, slot.size(), icon, ratio);
    painter.restore();
}

QImage StatusItemRenderer::trayImage(const TrayIcon& icon, QSize slot, double devicePixelRatio) {
    QImage image(static_cast<int>(std::lround(slot.width() * devicePixelRatio)),
                 static_cast<int>(std::lround(slot.height() * devicePixelRatio)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawTrayIcon(painter, QRectF(0, 0, slot.width(), slot.height()), icon);
    painter.end();
    return image;
}

QImage StatusItemRenderer::makeImage(std::string_view symbolName, std::string_view text, std::optional<QColor> tint,
                                     const QColor& ink, double devicePixelRatio) {
    const bool hasSymbol = !symbolName.empty() && SymbolTable::contains(symbolName);
    if (!hasSymbol && !(symbolName.empty() && !text.empty())) {
        return {};
    }
    const QColor color = tint.value_or(ink);
    const double side = hasSymbol ? SymbolTable::boxSize(StatusImageLayout::symbolPointSize) : 0;
    const QFont font = statusFont();
    const QString label = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const std::optional<double> textWidth =
        text.empty() ? std::nullopt : std::optional<double>(detail::MonospacedDigits::width(font, label));
    const StatusImageLayout layout = StatusImageLayout::make(side, side, textWidth, QFontMetricsF(font).capHeight());

    QImage image(static_cast<int>(std::ceil(layout.width * devicePixelRatio)),
                 static_cast<int>(std::ceil(StatusImageLayout::height * devicePixelRatio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (hasSymbol) {
        const QImage glyph = SymbolTable::image(symbolName, StatusImageLayout::symbolPointSize, color,
                                                SymbolWeight::medium, devicePixelRatio);
        painter.drawImage(QRectF(0, layout.symbolY, side, side), glyph);
    }
    if (!label.isEmpty()) {
        painter.setPen(color);
        detail::MonospacedDigits::draw(painter, QPointF(layout.textX, layout.baselineY), font, label);
    }
    painter.end();
    image.setText(QStringLiteral("Description"),
                  label.isEmpty() ? QString::fromUtf8(symbolName.data(), static_cast<qsizetype>(symbolName.size()))
                                  : label);
    return image;
}

} // namespace tw
