// Whether a snapshot's headline figures are all finite. Arithmetic on huge but finite answers can
// overflow to infinity, which no file can store and no view can show, so strategies refuse such a
// reading instead of handing it on.
#pragma once

#include "Support/Model/UsageSnapshot.hpp"

#include <cmath>
#include <optional>

namespace tw::detail {

inline bool hasFiniteFigures(const UsageSnapshot& snapshot) {
    const auto finite = [](const std::optional<double>& value) { return !value || std::isfinite(*value); };
    return std::isfinite(snapshot.used) && finite(snapshot.limit) && finite(snapshot.remaining);
}

} // namespace tw::detail
