// Severity steps and their raw values.
#include "Support/Model/UsageSeverity.hpp"

#include "Foundation/NumberText.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

TEST(UsageSeverity, forPercentStepsAt75And95) {
    struct Case {
        std::optional<double> percent;
        UsageSeverity severity;
    };
    // Both bounds belong to the higher step: 74.99 is neutral and 75 is warning, 94.99 is warning
    // and 95 is critical. An absent or negative percent is neutral, and 250 stays critical instead
    // of being rejected.
    const std::vector<Case> table{
        {std::nullopt, UsageSeverity::neutral}, {-10, UsageSeverity::neutral},  {0, UsageSeverity::neutral},
        {74.99, UsageSeverity::neutral},        {75, UsageSeverity::warning},   {94.99, UsageSeverity::warning},
        {95, UsageSeverity::critical},          {100, UsageSeverity::critical}, {250, UsageSeverity::critical},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.percent ? NumberText::shortest(*c.percent) : std::string("absent"));
        EXPECT_EQ(forPercent(c.percent), c.severity);
    }
}

TEST(UsageSeverity, rawValuesAreTheCaseNames) {
    // Walking the whole case list means a newly listed case is checked for the round trip without
    // editing this test.
    for (const auto severity : allCases<UsageSeverity>()) {
        EXPECT_EQ(fromRaw<UsageSeverity>(rawValue(severity)), severity);
    }
    EXPECT_EQ(rawValue(UsageSeverity::warning), "warning");
    // Matching is exact, so a capital letter or empty text yields no case rather than a default.
    EXPECT_FALSE(fromRaw<UsageSeverity>("Critical").has_value());
    EXPECT_FALSE(fromRaw<UsageSeverity>("").has_value());
}

} // namespace
} // namespace tw
