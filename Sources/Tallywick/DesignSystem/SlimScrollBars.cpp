// The slim scroll bars' style.
#include "DesignSystem/SlimScrollBars.hpp"

#include <QScrollArea>
#include <QVariant>

namespace tw::detail {

void SlimScrollBars::apply(QScrollArea& area) {
    // Marked by a property rather than a name, so the scrolled widget keeps the name its view gave it.
    if (area.widget() != nullptr) {
        area.widget()->setProperty("slimScrolled", true);
    }
    area.setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport,"
        " QScrollArea > QWidget > QWidget[slimScrolled=\"true\"] { background: transparent; }"
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 1px 2px 0; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 110); border-radius: 3px; min-height: 28px; }"
        "QScrollBar:horizontal { background: transparent; height: 8px; margin: 0 2px 1px 2px; }"
        "QScrollBar::handle:horizontal { background: rgba(128, 128, 128, 110); border-radius: 3px; min-width: 28px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"));
}

} // namespace tw::detail
