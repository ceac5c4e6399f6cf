// A borderless button that is one symbol in the secondary text colour, fainter while disabled.
#pragma once

#include <QAbstractButton>
#include <string>

namespace tw::detail {

// A borderless button that is one symbol, drawn in the secondary text colour (fainter when disabled).
class SymbolButton final : public QAbstractButton {
    Q_OBJECT

public:
    SymbolButton(std::string symbol, double pointSize, const QString& toolTip, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    double pointSize_;
};

} // namespace tw::detail
