// The popover's height rules: how tall it opens for the accounts it will show, how far the content's
// own report may move it afterwards, and when a click on a tray item right after a close is ignored.
// Points are device-independent pixels.
#pragma once

#include <optional>

namespace tw {

struct PopoverLayout {
    static constexpr double width = 360;
    static constexpr double chrome = 104;
    static constexpr double overviewRow = 46;
    static constexpr double rollup = 124;
    static constexpr double tagBar = 34;
    static constexpr double contentPadding = 24;
    static constexpr double minimumHeight = 220;
    static constexpr double preferredMaximum = 820;
    static constexpr double bottomMargin = 24;
    // The visible height assumed when no screen tells it.
    static constexpr double fallbackAvailableHeight = 800;

    // A detail view wants the maximum; an overview one row per account (at least one), the rollup,
    // the padding and the tag bar when it shows.
    static double desiredContentHeight(long accountCount, bool showsTagBar, bool isDetail);
    // Never below the minimum; never above the maximum nor the available height less the margin,
    // unless that is itself below the minimum.
    static double clamp(double value, double availableHeight);
    static double fittedHeight(double contentHeight, bool showsTagBar, double availableHeight);
    static double popoverHeight(long accountCount, bool showsTagBar, bool isDetail, double availableHeight);
};

// A rectangle in screen coordinates, y downwards.
struct PopoverRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const PopoverRect&) const = default;
};

// Where the popover goes: centred under the tray icon (above it when the icon sits in the lower half
// of the screen), or at the pointer when the tray tells no icon geometry, and always inside the
// screen's available area (its top left wins when the popover is larger than the area).
struct PopoverPlacement {
    static constexpr double iconGap = 4;
    static PopoverRect place(std::optional<PopoverRect> icon, double pointerX, double pointerY, double width,
                             double height, const PopoverRect& available);
};

// Whether a content report resizes the shown popover, and to what.
struct PopoverFit {
    // Early reports may shrink or grow the popover; later ones only grow it.
    static constexpr double settleSeconds = 0.6;
    // Changes this small are jitter.
    static constexpr double tolerance = 2;

    // The new height, or absent to leave it. `secondsSinceShown` counts from the popover's showing.
    // A report from another view than the one the height was last fitted to (the overview, then an
    // account's detail) fits in either direction at any time: a short detail must not sit on the
    // ground the overview grew to. Within one view the rule above holds.
    static std::optional<double> target(double contentHeight, bool showsTagBar, bool isShown, double currentHeight,
                                        double secondsSinceShown, double availableHeight, bool sameView = true);
};

// A click on a tray item within this time after the popover closed does nothing: the same click
// that closed it (by leaving the popup) must not open it again.
struct PopoverClick {
    static constexpr double reopenGuardSeconds = 0.3;
    // True when a left click should toggle the popover.
    static bool toggles(bool isShown, double secondsSinceClosed);
};

} // namespace tw
