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

QString sheet(bool prominent, const QPalette& palette) {
    using Colors = Tokens::Colors;
    const QColor accent = Appearance::accentColor(palette);
    const QColor text = Colors::primary(palette);
    const QString shape = QStringLiteral(" border-radius: 6px; padding: 0 16px; ");
    if (prominent) {
        return QStringLiteral("QPushButton { background: %1; color: %2; border: none;%3}"
                              "QPushButton:pressed { background: %4; }"
                              "QPushButton:disabled { background: %5; color: %6; }")
            .arg(css(accent), css(Qt::white), shape, css(accent.darker(120)), css(Colors::withOpacity(accent, 0.35)),
                 css(QColor(255, 255, 255, 190)));
    }
    const bool dark = Appearance::isDark(palette);
    const QColor ground = dark ? QColor(255, 255, 255, 30) : QColor(255, 255, 255);
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;%4}"
                          "QPushButton:pressed { background: %5; }"
                          "QPushButton:disabled { color: %6; }")
        .arg(css(ground), css(text), css(Colors::withOpacity(text, dark ? 0.18 : 0.22)), shape,
             css(Colors::withOpacity(text, 0.12)), css(Colors::tertiaryText(palette)));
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
