// The text button's look.
#include "Features/PopoverView/TextButton.hpp"

#include "DesignSystem/Tokens.hpp"

namespace tw::detail {

// Sets the title's look through a style sheet built on palette roles, with pressed and disabled
// sharing the mid tone. The focus policy lets Tab reach the button, while a click leaves the focus
// where it was.
TextButton::TextButton(const QString& title, QWidget* parent)
    : QPushButton(title, parent) {
    setFont(Tokens::Typography::caption());
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 2px 3px;"
                                 " color: palette(highlight); }"
                                 "QPushButton:pressed { color: palette(mid); }"
                                 "QPushButton:disabled { color: palette(mid); }"));
}

} // namespace tw::detail
