// The popover's height, fitting and click rules.
#include "Support/Popover/PopoverLayout.hpp"

#include <algorithm>
#include <cmath>

namespace tw {

// Works out heights from an account count or a measured content height, and a position from a
// finished size. Both height paths add the chrome and end in clamp, and target decides whether a
// measured height replaces the current one. Three accounts with a tag bar want 46 * 3 + 124 + 24 +
// 34 = 320, or 424 with the chrome.
double PopoverLayout::desiredContentHeight(long accountCount, bool showsTagBar, bool isDetail) {
    if (isDetail) {
        return preferredMaximum;
    }
    const double rows = static_cast<double>(std::max(accountCount, 1L));
    return overviewRow * rows + rollup + contentPadding + (showsTagBar ? tagBar : 0);
}

double PopoverLayout::clamp(double value, double availableHeight) {
    // A NaN from a broken screen report must not leak into the window size.
    if (!std::isfinite(availableHeight)) {
        availableHeight = fallbackAvailableHeight;
    }
    if (std::isnan(value)) {
        value = minimumHeight;
    }
    // The inner maximum keeps the cap from falling below the minimum: 200 available would leave
    // 176 and is raised to 220, while 600 gives 576.
    const double cap = std::min(std::max(availableHeight - bottomMargin, minimumHeight), preferredMaximum);
    return std::min(cap, std::max(value, minimumHeight));
}

double PopoverLayout::fittedHeight(double contentHeight, bool showsTagBar, double availableHeight) {
    return clamp(contentHeight + chrome + (showsTagBar ? tagBar : 0), availableHeight);
}

double PopoverLayout::popoverHeight(long accountCount, bool showsTagBar, bool isDetail, double availableHeight) {
    return clamp(desiredContentHeight(accountCount, showsTagBar, isDetail) + chrome, availableHeight);
}

std::optional<double> PopoverFit::target(double contentHeight, bool showsTagBar, bool isShown, double currentHeight,
                                         double secondsSinceShown, double availableHeight, bool sameView) {
    // The negated test refuses a NaN content height along with zero and negative ones.
    if (!(contentHeight > 0) || !isShown) {
        return std::nullopt;
    }
    const double wanted = PopoverLayout::fittedHeight(contentHeight, showsTagBar, availableHeight);
    if (!(std::abs(wanted - currentHeight) > tolerance)) {
        return std::nullopt;
    }
    // Once settled, a report from the same view that asks for less is dropped; a NaN time counts
    // as settled.
    if (sameView && !(secondsSinceShown < settleSeconds) && !(wanted > currentHeight)) {
        return std::nullopt;
    }
    return wanted;
}

PopoverRect PopoverPlacement::place(std::optional<PopoverRect> icon, double pointerX, double pointerY, double width,
                                    double height, const PopoverRect& available) {
    // A rectangle without area is no geometry, so the pointer takes over.
    if (icon && !(icon->width > 0 && icon->height > 0)) {
        icon.reset();
    }
    const double anchorX = icon ? icon->x + icon->width / 2 : pointerX;
    const double middle = available.y + available.height / 2;
    double y = 0;
    if (icon) {
        const bool lowerHalf = icon->y + icon->height / 2 > middle;
        // With an area from 0 to 1080, an icon at 1050 and 30 high has its centre at 1065, past
        // 540, so a popover of 424 starts at 1050 - 4 - 424 = 622.
        y = lowerHalf ? icon->y - iconGap - height : icon->y + icon->height + iconGap;
    } else {
        y = pointerY > middle ? pointerY - height : pointerY;
    }
    double x = anchorX - width / 2;
    x = std::max(std::min(x, available.x + available.width - width), available.x);
    y = std::max(std::min(y, available.y + available.height - height), available.y);
    return {x, y, width, height};
}

bool PopoverClick::toggles(bool isShown, double secondsSinceClosed) {
    return isShown || secondsSinceClosed > reopenGuardSeconds;
}

} // namespace tw
