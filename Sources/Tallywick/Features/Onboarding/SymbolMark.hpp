// One named symbol drawn at a text size in a colour taken from the palette at paint time, in a
// square box (or a wider frame, centred); it takes no clicks, so it can stand inside a button.
#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

#include <functional>
#include <string>

namespace tw {

class SymbolMark : public QWidget {
    Q_OBJECT

public:
    using ColorRole = std::function<QColor(const QPalette&)>;

    // `frameWidth` 0 keeps the symbol's own box width.
    SymbolMark(std::string symbol, double pointSize, ColorRole color, double frameWidth = 0, QWidget* parent = nullptr);

    void setSymbol(std::string symbol, ColorRole color);
    const std::string& symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    double pointSize_;
    ColorRole color_;
};

} // namespace tw
