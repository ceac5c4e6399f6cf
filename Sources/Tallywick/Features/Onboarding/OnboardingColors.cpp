// Tints of the walkthrough.
#include "Features/Onboarding/OnboardingColors.hpp"

#include "AppKit/Appearance.hpp"
#include "AppKit/SystemColors.hpp"
#include "DesignSystem/Tokens.hpp"

namespace tw {

// Turns the page tables' colour names into colours: all but success are looked up against the
// palette passed in, and a value outside the enumeration falls back to primary.
QColor OnboardingColors::tint(OnboardingTint tint, const QPalette& palette) {
    switch (tint) {
    case OnboardingTint::primary:
        return Tokens::Colors::primary(palette);
    case OnboardingTint::success:
        return Tokens::Colors::success();
    case OnboardingTint::accent:
        return Appearance::accentColor(palette);
    case OnboardingTint::orange:
        return SystemColors::orange(palette);
    case OnboardingTint::blue:
        return SystemColors::blue(palette);
    case OnboardingTint::purple:
        return SystemColors::purple(palette);
    }
    return Tokens::Colors::primary(palette);
}

// The name is captured by value, so the function can outlive this call and looks the colour up
// anew for each palette.
std::function<QColor(const QPalette&)> OnboardingColors::role(OnboardingTint tint) {
    return [tint](const QPalette& palette) { return OnboardingColors::tint(tint, palette); };
}

} // namespace tw
