// The slim scroll bars' style.
#include "Features/PopoverView/SlimScrollBars.hpp"

#include <QScrollArea>

namespace tw::detail {

void SlimScrollBars::apply(QScrollArea& area) {
    // The name set here is what the last selector of the background rule matches, so that widget
    // turns transparent while its own children keep their grounds. The area must already hold its
    // widget, as one set afterwards does not get the name.
    if (area.widget() != nullptr) {
        area.widget()->setObjectName(QStringLiteral("scrolled"));
    }
    area.setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport, QScrollArea > QWidget > QWidget#scrolled"
        " { background: transparent; }"
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 1px 2px 0; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 110); border-radius: 3px; min-height: 28px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
}

} // namespace tw::detail
