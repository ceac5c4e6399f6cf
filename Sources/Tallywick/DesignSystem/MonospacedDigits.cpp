// Digit cells: each digit is centred in its cell; other characters keep their own advance.
#include "DesignSystem/MonospacedDigits.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <numeric>

namespace tw::detail {

// Measuring and drawing share one list of advances, so a width computed here matches what is
// painted later. The list has one entry per UTF-16 unit: digits get the font's widest digit, and a
// surrogate pair has its whole advance on its first unit. Drawing walks the text and the list in
// step and centres each glyph in its entry.
double MonospacedDigits::digitAdvance(const QFont& font) {
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (char16_t c = u'0'; c <= u'9'; ++c) {
        widest = std::max(widest, metrics.horizontalAdvance(QChar(c)));
    }
    return widest;
}

std::vector<double> MonospacedDigits::advances(const QFont& font, const QString& text) {
    const QFontMetricsF metrics(font);
    const double digit = digitAdvance(font);
    std::vector<double> result;
    result.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            result.push_back(digit);
        } else if (c.isHighSurrogate() && i + 1 < text.size()) {
            result.push_back(metrics.horizontalAdvance(text.mid(i, 2)));
            // The second half of the pair gets a zero entry, so the list stays as long as the text
            // and an index into one is valid in the other.
            result.push_back(0);
            ++i;
        } else {
            result.push_back(metrics.horizontalAdvance(c));
        }
    }
    return result;
}

double MonospacedDigits::width(const QFont& font, const QString& text) {
    const auto all = advances(font, text);
    return std::accumulate(all.begin(), all.end(), 0.0);
}

void MonospacedDigits::draw(QPainter& painter, QPointF baseline, const QFont& font, const QString& text) {
    const QFontMetricsF metrics(font);
    const auto all = advances(font, text);
    painter.save();
    painter.setFont(font);
    double x = baseline.x();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto index = static_cast<size_t>(i);
        QString glyph(text.at(i));
        if (text.at(i).isHighSurrogate() && i + 1 < text.size()) {
            glyph = text.mid(i, 2);
        }
        const double own = metrics.horizontalAdvance(glyph);
        // Half the spare width goes on each side: a digit 6 wide in a cell of 10 starts 2 to the
        // right of x.
        painter.drawText(QPointF(x + (all[index] - own) / 2, baseline.y()), glyph);
        x += all[index];
        if (glyph.size() == 2) {
            ++i;
            x += all[index + 1];
        }
    }
    painter.restore();
}

} // namespace tw::detail
