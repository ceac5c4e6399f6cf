// A card of the side page: a tinted symbol, a title and a wrapping detail, and a round mark that
// shows whether this side is the chosen one. The whole card is the button; it tells assistive
// technologies when it is selected.
#pragma once

#include "DesignSystem/SelectableButton.hpp"

#include <QColor>
#include <QPalette>

#include <functional>
#include <string>

namespace tw {

class SymbolMark;

class SideChoice : public detail::SelectableButton {
    Q_OBJECT

public:
    SideChoice(const std::string& symbol, std::function<QColor(const QPalette&)> tint, const std::string& title,
               const std::string& detail, bool isOn, std::function<void()> action, QWidget* parent = nullptr);

    bool isOn() const { return isOn_; }
    void setOn(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SymbolMark* state_;
    bool isOn_ = false;
};

} // namespace tw
