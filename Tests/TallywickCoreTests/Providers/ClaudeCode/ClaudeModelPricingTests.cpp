// Model price lookups and the cost of token counts.
#include "Providers/ClaudeCode/ClaudeModelPricing.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tw {
namespace {

using Rate = ClaudeModelPricing::Rate;

constexpr Rate fable51{10, 50, 0.25};
constexpr Rate fable5{10, 50, 1.0};
constexpr Rate opus{5, 25, 0.5};
constexpr Rate sonnet4_6{3, 15, 0.3};
constexpr Rate sonnetFamily{2, 10, 0.2};
constexpr Rate haiku{1, 5, 0.1};

struct LookupCase {
    std::string name;
    std::optional<Rate> rate;
    bool estimated;
    bool nonBillable;
};

TEST(ClaudeModelPricing, looksUpByKeyThenLongestPrefixThenFamily) {
    const LookupCase cases[] = {
        {"claude-opus-4-6", opus, false, false},
        {"Claude-OPUS-4-6", opus, false, false},
        {"claude-sonnet-4-6", sonnet4_6, false, false},
        {"claude-haiku-4-5", haiku, false, false},
        {"claude-mythos-5-1", fable51, false, false},
        {"claude-opus-4-6-20260101", opus, true, false},
        // Both "claude-fable-5" and "claude-fable-5-1" are prefixes: the longer one wins.
        {"claude-fable-5-1-20260101", fable51, true, false},
        {"claude-fable-5-20260101", fable5, true, false},
        {"claude-sonnet-4-7", sonnetFamily, true, false},
        // Family words are tried in table order, not in the order they appear in the name.
        {"sonnet-opus-preview", opus, true, false},
        {"my-haiku-and-mythos", fable5, true, false},
        // Trimming only serves the non-billable test, so a leading blank defeats the key match.
        {" claude-opus-4-6", opus, true, false},
        {"gpt-5", std::nullopt, true, false},
        {"synthetic", std::nullopt, false, true},
        {"SynThetic", std::nullopt, false, true},
        {"\t synthetic\u00a0", std::nullopt, false, true},
        {"<synthetic>", std::nullopt, false, true},
        {"", std::nullopt, false, true},
        {"   ", std::nullopt, false, true},
        // Line breaks are not trimmed.
        {"synthetic\n", std::nullopt, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("name: \"" + c.name + "\"");
        EXPECT_EQ(ClaudeModelPricing::rate(c.name), c.rate);
        EXPECT_EQ(ClaudeModelPricing::isEstimated(c.name), c.estimated);
        EXPECT_EQ(ClaudeModelPricing::isNonBillable(c.name), c.nonBillable);
    }
}

TEST(ClaudeModelPricing, derivesCacheWritePricesFromInput) {
    const auto rate = ClaudeModelPricing::rate("claude-opus-4-6");
    ASSERT_TRUE(rate);
    EXPECT_EQ(rate->cacheWrite5m(), 6.25);
    EXPECT_EQ(rate->cacheWrite1h(), 10);
    const auto fable = ClaudeModelPricing::rate("claude-fable-5-1");
    ASSERT_TRUE(fable);
    EXPECT_EQ(fable->cacheWrite5m(), 12.5);
    EXPECT_EQ(fable->cacheWrite1h(), 20);
}

} // namespace
} // namespace tw
