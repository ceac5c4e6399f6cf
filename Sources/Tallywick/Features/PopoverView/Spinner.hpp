// A small indeterminate progress mark for a refresh that is running: an arc that turns only while
// it shows.
#pragma once

#include <QTimer>
#include <QWidget>

namespace tw::detail {

// An indeterminate progress mark: an arc that turns while the widget shows.
class Spinner final : public QWidget {
    Q_OBJECT

public:
    explicit Spinner(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer timer_;
    int angle_ = 0;
};

} // namespace tw::detail
