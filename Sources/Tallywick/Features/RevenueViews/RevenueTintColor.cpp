// Tints resolved through the design tokens and the system colours.
#include "Features/RevenueViews/RevenueTintColor.hpp"

#include "AppKit/Appearance.hpp"
#include "AppKit/SystemColors.hpp"
#include "DesignSystem/Tokens.hpp"

namespace tw {

// Maps each tint to a colour through the design tokens, the accent colour or the system colours.
// Success and error ignore the palette, while the others are resolved against the one passed in,
// so callers should pass the palette of the widget being painted.
QColor revenueTintColor(RevenueTint tint, const QPalette& palette) {
    switch (tint) {
    case RevenueTint::primary:
        return Tokens::Colors::primary(palette);
    case RevenueTint::secondaryText:
        return Tokens::Colors::secondaryText(palette);
    case RevenueTint::tertiaryText:
        return Tokens::Colors::tertiaryText(palette);
    case RevenueTint::success:
        return Tokens::Colors::success();
    case RevenueTint::error:
        return Tokens::Colors::error();
    case RevenueTint::accent:
        return Appearance::accentColor(palette);
    case RevenueTint::orange:
        return SystemColors::orange(palette);
    }
    // Reached only by a value outside the enumerators, which is painted as primary.
    return Tokens::Colors::primary(palette);
}

} // namespace tw
