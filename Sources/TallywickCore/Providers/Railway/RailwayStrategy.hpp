// Reads every workspace a Railway account token can see with one GraphQL query: the open billing
// period's spend, the prepaid credit, and for a single workspace its hard limit and period end.
#pragma once

#include "Foundation/Date.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct FetchContext;

class RailwayStrategy final : public UsageFetchStrategy {
public:
    // The query, character for character; "start" and "isOverLimit" are asked for but not read.
    static constexpr std::string_view query =
        "{ me { workspaces { id name customer { currentUsage creditBalance "
        "billingPeriod { start end } usageLimit { hardLimit isOverLimit } } } } }";
    static constexpr double timeout = 15;

    // What the reply says about the chosen workspaces.
    struct Usage {
        // Summed compute spend, US dollars.
        double spend = 0;
        // The one chosen workspace's hard limit when above 0; absent for several.
        std::optional<double> hardLimit;
        // The one chosen workspace's period end; absent for several.
        std::optional<Date> periodEnd;
        // The one workspace's name, or "<n> workspaces".
        std::optional<std::string> workspace;
        // "$<credit> credit" when the summed credit is above 0.
        std::optional<std::string> plan;

        bool operator==(const Usage&) const = default;
    };

    std::string id() const override { return "railway.current-usage"; }
    std::string displayName() const override { return "Workspace usage"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // Reads a 200 reply. A pin (trimmed by the caller) keeps the workspaces whose name equals it
    // ignoring case or whose id equals it exactly; a pin that matches none is ignored. Throws
    // ProviderError: parseFailed for a body that is not an object, apiError 200 for GraphQL
    // errors (looked at before the data), notAvailable when no workspace is visible.
    static Usage usage(const HTTPResponse& response, const std::optional<std::string>& pinnedWorkspace);
};

} // namespace tw
