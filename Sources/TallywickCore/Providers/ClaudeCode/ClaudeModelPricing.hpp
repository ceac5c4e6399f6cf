// Published API prices of the models that appear in local coding-assistant logs, so that local use can
// be shown as what it would have cost at API rates. A constant table and three pure lookups.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct ClaudeModelPricing {
    ClaudeModelPricing() = delete;

    // US dollars per million tokens.
    struct Rate {
        double input = 0;
        double output = 0;
        double cacheRead = 0;

        // Prompt-cache writes are priced off the input rate; derived on every read, never stored.
        constexpr double cacheWrite5m() const { return input * 1.25; }
        constexpr double cacheWrite1h() const { return input * 2; }

        constexpr bool operator==(const Rate&) const = default;
    };

    // The date the table was last compared with the published price list; informational only.
    static constexpr std::string_view checkedAt() { return "2026-09-15"; }

    // Lower-case model key to its rate, built once.
    static const std::map<std::string, Rate, std::less<>>& table();

    // Names that stand for work that is never billed: empty or blank, "<...>" placeholders, "synthetic".
    static bool isNonBillable(std::string_view name);
    // Exact key, else the longest key the name begins with, else the first family word it contains.
    static std::optional<Rate> rate(std::string_view name);
    // A billable name whose price (if any) is not an exact table row.
    static bool isEstimated(std::string_view name);
};

} // namespace tw
