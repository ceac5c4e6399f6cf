// Fixed light and dark palettes for view tests, so colours do not depend on the style's defaults.
#pragma once

#include <QColor>
#include <QPalette>

namespace tw::test {

inline QPalette palette(bool dark) {
    QPalette p;
    p.setColor(QPalette::Window, dark ? QColor(0x2a, 0x2a, 0x2d) : QColor(0xf2, 0xf2, 0xf4));
    p.setColor(QPalette::WindowText, dark ? QColor(0xf2, 0xf2, 0xf5) : QColor(0x1d, 0x1d, 0x1f));
    p.setColor(QPalette::Base, dark ? QColor(0x1f, 0x1f, 0x22) : Qt::white);
    p.setColor(QPalette::Text, dark ? QColor(0xf2, 0xf2, 0xf5) : QColor(0x1d, 0x1d, 0x1f));
    p.setColor(QPalette::Highlight, dark ? QColor(0x0a, 0x84, 0xff) : QColor(0x00, 0x7a, 0xff));
    return p;
}

} // namespace tw::test
