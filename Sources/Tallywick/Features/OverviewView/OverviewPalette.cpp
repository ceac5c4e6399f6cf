// The overview's named colours in the design tokens.
#include "Features/OverviewView/OverviewPalette.hpp"

#include "AppKit/SystemColors.hpp"
#include "DesignSystem/Tokens.hpp"

namespace tw::detail {

// Maps each colour name the overview's rules can choose to a real colour, mostly from the design
// tokens. Names that take the palette follow it, while success, error and spend are the same
// whatever palette is passed.
QColor OverviewPalette::color(OverviewColor name, const QPalette& palette) {
    switch (name) {
    case OverviewColor::primaryText:
        return Tokens::Colors::primary(palette);
    case OverviewColor::secondaryText:
        return Tokens::Colors::secondaryText(palette);
    case OverviewColor::tertiaryText:
        return Tokens::Colors::tertiaryText(palette);
    case OverviewColor::success:
        return Tokens::Colors::success();
    case OverviewColor::error:
        return Tokens::Colors::error();
    case OverviewColor::accent:
        return Tokens::Colors::severity(UsageSeverityToken::neutral, palette);
    case OverviewColor::orange:
        return SystemColors::orange(palette);
    case OverviewColor::warning:
        return Tokens::Colors::severity(UsageSeverityToken::warning, palette);
    case OverviewColor::critical:
        return Tokens::Colors::severity(UsageSeverityToken::critical, palette);
    case OverviewColor::spend:
        return spend();
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // when a new name lacks its case.
    return Tokens::Colors::primary(palette);
}

QColor OverviewPalette::spend() {
    // Built once, on the first call, and handed out as a copy.
    static const QColor shared = QColor::fromRgbF(1.0F, 0.48F, 0.54F, 1.0F);
    return shared;
}

} // namespace tw::detail
