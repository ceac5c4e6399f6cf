// Thin scroll bars without arrows that stand back from the content, as the popover's lists use.
#pragma once

class QScrollArea;

namespace tw::detail {

struct SlimScrollBars {
    SlimScrollBars() = delete;
    // Styles `area`'s bars and keeps its ground transparent.
    static void apply(QScrollArea& area);
};

} // namespace tw::detail
