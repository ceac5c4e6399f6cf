// The colourful card at the top of the popover's overview that invites the user to open the recap:
// "Your Wrapped" and this month's title as a story to post. It only draws and reports the click;
// the gradient turns from horizontal to diagonal while the pointer is over it.
#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

#include <functional>

namespace tw {

class WrappedBanner : public QAbstractButton {
    Q_OBJECT

public:
    explicit WrappedBanner(std::function<void()> action, QWidget* parent = nullptr);

    // "March so far as a story to post", for this month, read at each redraw.
    static QString subtitle();
    bool hovering() const { return hovering_; }
    // 0 horizontal, 1 diagonal.
    double tilt() const { return tilt_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool on);

    std::function<void()> action_;
    bool hovering_ = false;
    double tilt_ = 0;
    QVariantAnimation animation_;
};

} // namespace tw
