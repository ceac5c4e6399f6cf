// Resolves the overview's named colours against the palette a view paints with.
#pragma once

#include "Features/OverviewView/OverviewColor.hpp"

#include <QColor>
#include <QPalette>

namespace tw::detail {

struct OverviewPalette {
    static QColor color(OverviewColor name, const QPalette& palette);
    // Money out in the chart and a falling revenue: a soft red, the same in both appearances.
    static QColor spend();
};

} // namespace tw::detail
