// The colours the walkthrough's tables name, resolved against the palette a view paints with, so an
// appearance switch recolours every page without rebuilding it.
#pragma once

#include "Features/Onboarding/OnboardingPages.hpp"

#include <QColor>
#include <QPalette>

#include <functional>

namespace tw {

struct OnboardingColors {
    static QColor tint(OnboardingTint tint, const QPalette& palette);
    // The same as a colour role for labels and symbols that follow their palette.
    static std::function<QColor(const QPalette&)> role(OnboardingTint tint);
};

} // namespace tw
