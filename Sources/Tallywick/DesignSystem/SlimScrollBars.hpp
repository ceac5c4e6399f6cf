// The one scroll-bar look of every scrolling pane (the popover, its tag list, the settings panes):
// thin bars without arrows that stand back from the content, on a transparent ground.
#pragma once

class QScrollArea;

namespace tw::detail {

struct SlimScrollBars {
    SlimScrollBars() = delete;
    // Styles `area`'s bars and keeps its ground transparent; call it once the area has its widget.
    static void apply(QScrollArea& area);
};

} // namespace tw::detail
