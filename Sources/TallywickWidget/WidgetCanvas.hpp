// The widget kit for drawing a tile: its fonts and colours, and the header row, day bars, meter,
// labelled value and empty tile every widget view is built from. Each piece draws into a given
// rectangle and reports the height it used, so the views lay themselves out top to bottom.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tw {

struct WidgetType {
    static QFont title();   // 13 px semibold
    static QFont label();   // 11 px medium
    static QFont caption(); // 10 px regular
    // The large figures: semibold, in `size` pixels.
    static QFont figure(double size);
};

class WidgetCanvas {
public:
    WidgetCanvas(QPainter& painter, const QPalette& palette, double devicePixelRatio);

    QPainter& painter() { return painter_; }
    bool isDark() const { return dark_; }

    QColor primary() const;
    QColor secondary() const;
    QColor tertiary() const;
    QColor quaternary() const;
    QColor orange() const;
    QColor red() const;
    QColor moneyIn() const;
    // The account's accent, or the primary text colour for an accent too dark to read.
    QColor accent(uint32_t hex) const;

    // The tile's own ground: a rounded card in the system background colour.
    void background(const QRectF& tile);

    // Text in one line: shrunk down to `minimumScale` of the font's size to fit, then cut with an ellipsis.
    // `align` places it horizontally; the line's height is returned.
    double text(const QRectF& box, const QString& text, QFont font, const QColor& colour, double minimumScale = 1.0,
                Qt::Alignment align = Qt::AlignLeft);
    static double lineHeight(const QFont& font);
    // The width of `text` in `font` as this canvas draws it; boxes are sized with it.
    double width(const QString& text, const QFont& font) const { return metrics(font).horizontalAdvance(text); }

    // A symbol image, vertically centred on `centreY`; the width used (0 for an unknown name).
    double symbol(double x, double centreY, const std::string& name, double pointSize, const QColor& colour,
                  bool semibold);

    // Symbol, title, and on the right the time of `date` when the whole title leaves it room (the
    // title names the tile; the time gives way to it). Returns the row's height.
    double header(const QRectF& box, const QString& title, const std::string& symbol, const QColor& accent,
                  const std::optional<double>& date);
    // One bottom-aligned bar per value across `box`.
    void dayBars(const QRectF& box, const std::vector<double>& values, const QColor& accent, double spacing);
    // A 5 px capsule track with its fill; returns 5.
    double meter(double x, double y, double width, double percent, const QColor& tint);
    // A label over a large value; returns the height used.
    double labelledValue(const QRectF& box, const QString& label, const QString& value, const QColor& tint,
                         double size);
    // The chart symbol and a message at the top leading corner of `box`.
    void emptyTile(const QRectF& box, const QString& message);

    // A moment's wall-clock time in the user's short time form.
    static QString time(double secondsSince1970);

private:
    // Metrics of `font` as the painter's device draws it (its own resolution and hinting).
    QFontMetricsF metrics(const QFont& font) const;

    QPainter& painter_;
    QPalette palette_;
    double dpr_;
    bool dark_;
};

} // namespace tw
