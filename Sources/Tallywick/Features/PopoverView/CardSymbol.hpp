// A symbol image beside caption text on the account card: drawn in a colour taken from the palette
// at paint time (so it follows the appearance), centred in a square sized for the text it sits by.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>

namespace tw {

class CardSymbol : public QWidget {
    Q_OBJECT

public:
    using ColorRole = std::function<QColor(const QPalette&)>;

    CardSymbol(std::string name, double pointSize, ColorRole color, QWidget* parent = nullptr);

    void setSymbol(std::string name, ColorRole color);
    const std::string& name() const { return name_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // A tooltip that shows `text` literally: tooltips would otherwise read text that looks like
    // markup as rich text, and these texts come from providers.
    static QString plainToolTip(const std::string& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    double pointSize_;
    ColorRole color_;
};

} // namespace tw
