// The shared scrolling column of the settings panes.
#include "Features/Settings/PaneScroll.hpp"

#include "DesignSystem/SlimScrollBars.hpp"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace tw::detail {

// Fills a pane with a borderless scroll area and returns the area with the stack that takes the
// groups. The content follows the viewport's width, and only the vertical bar can appear.
PaneScroll makePaneScroll(QWidget* pane) {
    auto* outer = new QVBoxLayout(pane);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* area = new QScrollArea(pane);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget(area);
    content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(24);
    area->setWidget(content);
    area->viewport()->setAutoFillBackground(false);
    SlimScrollBars::apply(*area);
    outer->addWidget(area);
    return {area, stack};
}

// The stretch takes the spare height, so call this once, after the last group; anything added
// later would sit below the gap.
void finish(const PaneScroll& scroll) {
    scroll.stack->addStretch(1);
}

} // namespace tw::detail
