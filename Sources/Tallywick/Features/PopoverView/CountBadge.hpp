// The account count beside the popover's title: a plain integer on a faint capsule.
#pragma once

#include <QWidget>

namespace tw::detail {

// A count on a faint capsule, in the caption font and the tertiary text colour.
class CountBadge final : public QWidget {
    Q_OBJECT

public:
    explicit CountBadge(QWidget* parent = nullptr);
    void setCount(long long count);
    QString text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

} // namespace tw::detail
