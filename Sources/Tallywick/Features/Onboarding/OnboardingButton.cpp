// Button looks as style sheets built from the palette the button stands in, rebuilt when that
// palette changes, so the colours (also the disabled ones) follow the appearance.
#include "Features/Onboarding/OnboardingButton.hpp"

#include "AppKit/Appearance.hpp"
#include "DesignSystem/Tokens.hpp"

#include <QApplication>
#include <QEvent>

namespace tw {

namespace {

QString css(const QColor& color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

QString rule(const char* state, const OnboardingButton::Look& look) {
    return QStringLiteral("QPushButton%1 { background: %2; color: %3; border: 1px solid %4; }")
        .arg(QString::fromLatin1(state), css(look.ground), css(look.text), css(look.border));
}

QString sheet(bool prominent, const QPalette& palette) {
    const OnboardingButton::Look enabled = OnboardingButton::look(prominent, true, palette);
    OnboardingButton::Look pressed = enabled;
    pressed.ground = prominent ? enabled.ground.darker(120) : Tokens::Colors::withOpacity(enabled.text, 0.12);
    return QStringLiteral("QPushButton { border-radius: 6px; padding: 0 16px; }") + rule("", enabled) +
           rule(":pressed", pressed) + rule(":disabled", OnboardingButton::look(prominent, false, palette));
}

} // namespace

OnboardingButton::OnboardingButton(const QString& title, bool prominent, QWidget* parent)
    : QPushButton(title, parent)
    , prominent_(prominent) {
    QFont font = Tokens::Typography::body();
    font.setPixelSize(13);
    setFont(font);
    setMinimumHeight(28);
    setAutoDefault(false);
    setDefault(false);
    setCursor(Qt::PointingHandCursor);
    restyle();
}

OnboardingButton::Look OnboardingButton::look(bool prominent, bool enabled, const QPalette& palette) {
    using Colors = Tokens::Colors;
    const QColor text = Colors::primary(palette);
    const bool dark = Appearance::isDark(palette);
    if (!enabled) {
        // Held back, both kinds are the same quiet grey plate with faint text: no accent and no
        // raised ground that would read as a button waiting for a click, in either appearance.
        return {Colors::withOpacity(text, dark ? 0.07 : 0.05), Colors::tertiaryText(palette),
                Colors::withOpacity(text, dark ? 0.10 : 0.12)};
    }
    if (prominent) {
        const QColor accent = Appearance::accentColor(palette);
        return {accent, Qt::white, accent};
    }
    return {dark ? QColor(255, 255, 255, 30) : QColor(255, 255, 255), text,
            Colors::withOpacity(text, dark ? 0.18 : 0.22)};
}

void OnboardingButton::setProminent(bool prominent) {
    if (prominent == prominent_) {
        return;
    }
    prominent_ = prominent;
    restyle();
}

void OnboardingButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (!restyling_ && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)) {
        restyle();
    }
}

void OnboardingButton::restyle() {
    // The style sheet sets this button's own palette, so the appearance comes from its parent's.
    const QPalette palette = parentWidget() != nullptr ? parentWidget()->palette() : QApplication::palette();
    const QString wanted = sheet(prominent_, palette);
    if (wanted == styleSheet()) {
        return;
    }
    restyling_ = true;
    setStyleSheet(wanted);
    restyling_ = false;
}

} // namespace tw
