// Draws figures with every digit in a cell as wide as the font's widest digit, so a changing figure
// does not shift sideways. Qt 6.4 cannot switch on a font's tabular digits, and many desktop fonts
// have proportional ones.
#pragma once

#include <QFont>
#include <QPointF>
#include <QString>

#include <vector>

class QPainter;

namespace tw::detail {

struct MonospacedDigits {
    // The advance of the widest of the ten digits.
    static double digitAdvance(const QFont& font);
    // The advance of each character of `text` (UTF-16 units), digits at digitAdvance().
    static std::vector<double> advances(const QFont& font, const QString& text);
    static double width(const QFont& font, const QString& text);
    // Draws `text` from `baseline` (left end of the baseline) with the painter's pen.
    static void draw(QPainter& painter, QPointF baseline, const QFont& font, const QString& text);
};

} // namespace tw::detail
