// A hairline between groups of content, horizontal or vertical, in the separator colour (fainter
// where a view asks for it); it fills the length its layout gives it and is one pixel thick.
#pragma once

#include <QWidget>

namespace tw::detail {

class Divider : public QWidget {
    Q_OBJECT

public:
    explicit Divider(Qt::Orientation orientation, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // The separator colour's opacity, 1 unless a view asks for a fainter line.
    void setOpacity(double opacity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation orientation_;
    double opacity_ = 1;
};

} // namespace tw::detail
