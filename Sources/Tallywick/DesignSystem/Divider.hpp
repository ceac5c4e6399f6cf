// A hairline between groups of content, horizontal or vertical, in the separator colour; it fills
// the length its layout gives it and is one pixel thick.
#pragma once

#include <QWidget>

namespace tw::detail {

class Divider : public QWidget {
    Q_OBJECT

public:
    explicit Divider(Qt::Orientation orientation, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation orientation_;
};

} // namespace tw::detail
