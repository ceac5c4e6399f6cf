// Domain colour names to design tokens.
#include "Features/DomainsView/DomainColors.hpp"

#include "DesignSystem/Tokens.hpp"

namespace tw::detail {

// The error colour is the one case that does not consult the palette passed in.
QColor domainColor(DomainColor color, const QPalette& palette) {
    switch (color) {
    case DomainColor::tertiaryText:
        return Tokens::Colors::tertiaryText(palette);
    case DomainColor::secondaryText:
        return Tokens::Colors::secondaryText(palette);
    case DomainColor::warning:
        return Tokens::Colors::severity(UsageSeverityToken::warning, palette);
    case DomainColor::critical:
        return Tokens::Colors::severity(UsageSeverityToken::critical, palette);
    case DomainColor::error:
        return Tokens::Colors::error();
    }
    // Only a value outside the enumerators gets here. The switch has no default, so a compiler can
    // still warn when a new enumerator lacks a case.
    return Tokens::Colors::secondaryText(palette);
}

} // namespace tw::detail
