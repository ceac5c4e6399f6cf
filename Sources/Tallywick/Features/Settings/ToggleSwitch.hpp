// The switch of the settings rows and cards: a small capsule track with a round knob, accent-filled
// while on. It shows what its owner tells it and never flips itself: a click or the space key only
// reports the wanted value, and the owner sets the switch once its model has stored that value.
#pragma once

#include <QAbstractButton>

namespace tw {

class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    enum class ControlSize { small, mini };

    // `accessibleName` names the switch for assistive technology; it is never drawn.
    explicit ToggleSwitch(ControlSize size = ControlSize::small, const QString& accessibleName = {},
                          QWidget* parent = nullptr);

    bool isOn() const { return on_; }
    void setOn(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // The user asked for `on`; the switch still shows the old value.
    void flipped(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ControlSize size_;
    bool on_ = false;
};

} // namespace tw
