// The design's three-step severity that picks a warning colour, mirroring the core's UsageSeverity
// case for case.
#pragma once

#include "Support/Model/UsageSeverity.hpp"

#include <cstdint>

namespace tw {

enum class UsageSeverityToken : uint8_t { neutral, warning, critical };

namespace detail {

// The token of the same name as the severity.
constexpr UsageSeverityToken tokenFor(UsageSeverity severity) {
    switch (severity) {
    case UsageSeverity::neutral:
        return UsageSeverityToken::neutral;
    case UsageSeverity::warning:
        return UsageSeverityToken::warning;
    case UsageSeverity::critical:
        return UsageSeverityToken::critical;
    }
    return UsageSeverityToken::neutral;
}

} // namespace detail

} // namespace tw
