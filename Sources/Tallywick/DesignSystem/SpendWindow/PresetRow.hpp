// One row of the spend-window menu: its title, a checkmark at the trailing edge when it is the
// window in force, and a faint rounded highlight behind the whole row while the pointer is over it.
// The whole row takes the click.
#pragma once

#include "DesignSystem/SelectableButton.hpp"

#include <QString>

#include <functional>

namespace tw {

class PresetRow : public detail::SelectableButton {
    Q_OBJECT

public:
    PresetRow(const QString& title, bool isOn, std::function<void()> action, QWidget* parent = nullptr);

    QString title() const { return text(); }
    bool isOn() const { return isOn_; }
    bool isHovering() const { return hovering_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setHovering(bool hovering);

    bool isOn_;
    bool hovering_ = false;
};

} // namespace tw
