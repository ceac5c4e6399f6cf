// The colour a revenue view paints for a tint, in the palette it draws with.
#pragma once

#include "Features/RevenueViews/RevenueTint.hpp"

#include <QColor>
#include <QPalette>

namespace tw {

QColor revenueTintColor(RevenueTint tint, const QPalette& palette);

} // namespace tw
