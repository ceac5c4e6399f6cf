// Prominent push-button styling.
#include "DesignSystem/GlassButton.hpp"

#include <QPushButton>

namespace tw {

void glassButton(QPushButton& button, bool prominent) {
    if (!prominent) {
        return;
    }
    // A disabled prominent button keeps its accent, faded, so it still reads as the main action.
    const QColor accent = button.palette().color(QPalette::Active, QPalette::Highlight);
    const QString faded =
        QStringLiteral("rgba(%1, %2, %3, 0.4)").arg(accent.red()).arg(accent.green()).arg(accent.blue());
    button.setStyleSheet(
        QStringLiteral("QPushButton { background: palette(highlight); color: palette(highlighted-text); border: none; "
                       "border-radius: 5px; padding: 4px 12px; font-weight: 600; } "
                       "QPushButton:hover { background: palette(highlight); } "
                       "QPushButton:pressed { background: palette(dark); } "
                       "QPushButton:disabled { background: %1; color: rgba(255, 255, 255, 0.75); }")
            .arg(faded));
    button.setProperty("glassProminent", true);
}

} // namespace tw
