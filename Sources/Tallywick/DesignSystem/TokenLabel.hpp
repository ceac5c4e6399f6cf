// A label in a token font and a token colour that always shows its text as plain text (text from
// outside must never be read as markup), resolves its colour from the palette it inherits whenever
// that palette changes, and draws placeholder blocks inside a loading redaction.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>

#include <functional>

namespace tw::detail {

class TokenLabel : public QLabel {
    Q_OBJECT

public:
    using ColorRole = std::function<QColor(const QPalette&)>;

    TokenLabel(const QString& text, const QFont& font, ColorRole color, QWidget* parent = nullptr);

    void setColorRole(ColorRole color);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyColor();

    ColorRole color_;
    bool applying_ = false;
};

} // namespace tw::detail
