// The wording and the colour of a number of days left before a domain expires, shared by every
// domain view. Qt-free: colours are named by their design token and resolved by DomainColors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tw {

namespace detail {

// The design colours the domain views pick from.
enum class DomainColor : uint8_t { tertiaryText, secondaryText, warning, critical, error };

} // namespace detail

struct DomainDays {
    DomainDays() = delete;

    // "expired", "today", "1 day", "N days" up to 59, then whole months of 30.4 days ("2 months").
    static std::string long_(int64_t days);
    // Critical below 8 days (expired included), warning up to 30, secondary text beyond, tertiary
    // text without an expiry date.
    static detail::DomainColor color(std::optional<int64_t> days);
};

} // namespace tw
