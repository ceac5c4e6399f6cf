// One line of text fitted to its box, as a label that may shrink its font to fit draws it: at its
// size when it fits, else shrunk as far as the caller lets that line shrink, and only then cut with
// an ellipsis. Every width is measured in the font the line is drawn in, on the device it is drawn
// on, so a line that was found to fit is never cut when drawn. The recap's slides and poster and the
// desktop widget's tiles draw their text through it; tests watch the lines through an observer.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;
class QPaintDevice;

namespace tw {

struct FittedText {
    FittedText() = delete;

    // A line as drawn: the text asked for and the text shown, its box, the font it was drawn in
    // (after any shrinking), the size it was asked in, and how far the shown text reaches.
    struct Line {
        QString text;
        QString shown;
        QRectF box;
        QFont font;
        double requestedSize = 0;
        double width = 0;
    };

    // While one lives, every line drawn on this thread is handed to `observe`.
    class Observer {
    public:
        explicit Observer(std::function<void(const Line&)> observe);
        ~Observer();
        Observer(const Observer&) = delete;
        Observer& operator=(const Observer&) = delete;

    private:
        std::function<void(const Line&)> previous_;
    };

    static QFontMetricsF metrics(const QFont& font, const QPaintDevice* device);
    // How much of a box a line needs: its advance, less the blank its glyphs keep beyond their ink on
    // the side the box does not hold it by (after the last glyph when it starts at the box's leading
    // edge, before the first when it ends at the trailing edge). Nothing of the line shows outside.
    static double reach(const QFontMetricsF& metrics, const QString& text, int alignment = Qt::AlignLeft);
    // The largest size from the font's own down to `minimumScale` of it at which `text` fits `width`.
    static QFont fitted(const QString& text, QFont font, double width, double minimumScale,
                        const QPaintDevice* device = nullptr, int alignment = Qt::AlignLeft);
    // Draws `text` on one line in `box` (aligned by `alignment`), fitted as above; returns the font used.
    static QFont draw(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, int alignment,
                      double minimumScale = 1.0);
};

} // namespace tw
