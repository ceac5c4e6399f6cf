// Button looks drawn with a style sheet over the palette, so both appearances follow the palette.
#include "Features/Onboarding/OnboardingButton.hpp"

#include "DesignSystem/Tokens.hpp"

#include <QPushButton>

namespace tw {

namespace {

const QString prominentSheet =
    QStringLiteral("QPushButton { background: palette(highlight); color: palette(highlighted-text); border: none;"
                   " border-radius: 6px; padding: 0 16px; }"
                   "QPushButton:pressed { background: palette(dark); }"
                   "QPushButton:disabled { background: palette(mid); color: palette(window); }"
                   "QPushButton:focus { outline: none; }");

const QString standardSheet = QStringLiteral(
    "QPushButton { background: palette(button); color: palette(button-text); border: 1px solid palette(mid);"
    " border-radius: 6px; padding: 0 14px; }"
    "QPushButton:pressed { background: palette(midlight); }"
    "QPushButton:disabled { color: palette(mid); }");

} // namespace

QPushButton* OnboardingButton::make(const QString& title, bool prominent) {
    auto* button = new QPushButton(title);
    QFont font = Tokens::Typography::body();
    font.setPixelSize(13);
    button->setFont(font);
    button->setMinimumHeight(28);
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    setProminent(*button, prominent);
    return button;
}

void OnboardingButton::setProminent(QPushButton& button, bool prominent) {
    button.setStyleSheet(prominent ? prominentSheet : standardSheet);
}

} // namespace tw
