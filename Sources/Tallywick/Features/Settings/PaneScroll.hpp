// The scrolling column the display and advanced panes share: a vertical scroll area filling the pane
// whose content is one leading-aligned stack, 24 points between groups and 16 around them.
#pragma once

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace tw::detail {

struct PaneScroll {
    QScrollArea* area = nullptr;
    QVBoxLayout* stack = nullptr;
};

// Fills `pane` with the scroll area; add groups to `stack`, then call `finish`.
PaneScroll makePaneScroll(QWidget* pane);
// Pushes the groups to the top.
void finish(const PaneScroll& scroll);

} // namespace tw::detail
