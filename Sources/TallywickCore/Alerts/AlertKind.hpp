// The four kinds of user notification the alert engine raises, with their text forms.
#pragma once

#include "Foundation/JSONRawEnum.hpp"
#include "Foundation/RawEnum.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tw {

enum class AlertKind : uint8_t { usedThreshold, projectedWaste, revenue, domainRenewal };

namespace detail {

struct AlertKindRow {
    AlertKind value;
    std::string_view raw;
};

template <> struct RawCases<AlertKind> {
    static constexpr std::string_view typeName = "AlertKind";
    static constexpr std::array<AlertKindRow, 4> rows{{
        {AlertKind::usedThreshold, "usedThreshold"},
        {AlertKind::projectedWaste, "projectedWaste"},
        {AlertKind::revenue, "revenue"},
        {AlertKind::domainRenewal, "domainRenewal"},
    }};
    static_assert(isWellFormedRawTable(rows));
};

} // namespace detail

} // namespace tw
