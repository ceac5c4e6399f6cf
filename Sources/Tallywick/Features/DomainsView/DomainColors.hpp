// The colour a domain view's colour name stands for in a palette.
#pragma once

#include "Features/DomainsView/DomainDays.hpp"

#include <QColor>
#include <QPalette>

namespace tw::detail {

QColor domainColor(DomainColor color, const QPalette& palette);

} // namespace tw::detail
