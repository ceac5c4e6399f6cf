// Days-left wording at every step of the ladder (months rounded halves up) and the colour bands.
#include "Features/DomainsView/DomainDays.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace tw {
namespace {

using detail::DomainColor;

TEST(DomainDays, wordsEachStepOfTheLadder) {
    const struct {
        int64_t days;
        const char* text;
    } cases[] = {
        {-3, "expired"},
        {-1, "expired"},
        {0, "today"},
        {1, "1 day"},
        {2, "2 days"},
        {59, "59 days"},
        {60, "2 months"},
        {75, "2 months"},
        // 76 days is exactly two and a half months of 30.4 days: halves round up.
        {76, "3 months"},
        {365, "12 months"},
        {3650, "120 months"},
        {std::numeric_limits<int64_t>::min(), "expired"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DomainDays::long_(c.days), c.text) << c.days;
    }
    // Far beyond any real date the count still reads as months, without overflowing.
    EXPECT_TRUE(DomainDays::long_(std::numeric_limits<int64_t>::max()).ends_with(" months"));
}

TEST(DomainDays, coloursByUrgency) {
    const struct {
        std::optional<int64_t> days;
        DomainColor color;
    } cases[] = {
        {std::nullopt, DomainColor::tertiaryText},
        {-1, DomainColor::critical},
        {0, DomainColor::critical},
        {7, DomainColor::critical},
        {8, DomainColor::warning},
        {30, DomainColor::warning},
        {31, DomainColor::secondaryText},
        {400, DomainColor::secondaryText},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DomainDays::color(c.days), c.color) << c.days.value_or(-999);
    }
}

} // namespace
} // namespace tw
