// Prominent and plain push-button styling.
#include "DesignSystem/GlassButton.hpp"

#include <QPushButton>
#include <QVariant>

namespace tw {

void glassButton(QPushButton& button, bool prominent) {
    if (!prominent) {
        // Mid grey at low opacity reads on light and dark grounds alike, so the plain form needs no
        // restyling when the appearance changes; the text keeps the palette's button text colour.
        button.setStyleSheet(QStringLiteral(
            "QPushButton { background: rgba(128, 128, 128, 0.14); color: palette(button-text);"
            " border: 1px solid rgba(128, 128, 128, 0.34); border-radius: 5px; padding: 3px 11px; }"
            "QPushButton:hover { background: rgba(128, 128, 128, 0.20); }"
            "QPushButton:pressed { background: rgba(128, 128, 128, 0.30); }"
            "QPushButton:focus { border-color: palette(highlight); }"
            "QPushButton:disabled { color: rgba(128, 128, 128, 0.75); background: rgba(128, 128, 128, 0.07); }"
            "QPushButton::menu-indicator { subcontrol-position: right center; right: 6px; }"));
        button.setProperty("glassProminent", false);
        return;
    }
    // A disabled prominent button keeps its accent, faded, so it still reads as the main action.
    // On a dark ground the faded accent and white text still look pressable, so both fade further.
    const QColor accent = button.palette().color(QPalette::Active, QPalette::Highlight);
    const bool darkGround = button.palette().color(QPalette::Window).lightness() < 128;
    const QString faded = QStringLiteral("rgba(%1, %2, %3, %4)")
                              .arg(accent.red())
                              .arg(accent.green())
                              .arg(accent.blue())
                              .arg(darkGround ? QStringLiteral("0.25") : QStringLiteral("0.4"));
    const QString fadedText = darkGround ? QStringLiteral("0.4") : QStringLiteral("0.75");
    button.setStyleSheet(
        QStringLiteral("QPushButton { background: palette(highlight); color: palette(highlighted-text); border: none; "
                       "border-radius: 5px; padding: 4px 12px; font-weight: 600; } "
                       "QPushButton:hover { background: palette(highlight); } "
                       "QPushButton:pressed { background: palette(dark); } "
                       "QPushButton:disabled { background: %1; color: rgba(255, 255, 255, %2); }")
            .arg(faded, fadedText));
    button.setProperty("glassProminent", true);
}

} // namespace tw
