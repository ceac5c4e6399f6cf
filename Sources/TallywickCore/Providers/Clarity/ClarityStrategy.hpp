// Reads one Clarity project's live insights: one request for the last 24 hours, whose metric groups
// become a one-day series of distinct users with sessions, page views and friction counts.
#pragma once

#include "Foundation/Date.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <string_view>

namespace tw {

class ClarityStrategy final : public UsageFetchStrategy {
public:
    static constexpr double timeout = 30;

    // Normalised group name to the group's first information object, its keys normalised too.
    using Groups = std::map<std::string, nlohmann::json>;

    std::string id() const override { return "clarity.live-insights"; }
    std::string displayName() const override { return "Data Export API"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // The metric groups of a 200 answer. A group needs a "metricName" text and a non-empty
    // "information" list of objects, else it is skipped; a later group whose name normalises alike
    // replaces an earlier one. Of two information keys that normalise alike, the one written first
    // wins, so the same answer reads the same on every fetch. parseFailed when the body is not a
    // JSON array of objects.
    static Groups groups(const HTTPResponse& response);

    // The one-day summary of a 200 answer, today being the day of `now` on the shared calendar.
    // parseFailed when there is no traffic group (and whatever `groups` refuses).
    static SpendSummary summarize(const HTTPResponse& response, Date now);

    // Every U+0020 removed, then lower-cased: "Dead Click Count" and "deadClickCount" both give
    // "deadclickcount".
    static std::string normalized(std::string_view name);
};

} // namespace tw
