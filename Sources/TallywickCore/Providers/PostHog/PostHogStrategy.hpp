// Reads one PostHog project: the project and its region taken from what the user pasted, then one
// fixed query of the last 30 days per regional host until one answers, into daily unique visitors
// with page views and sessions.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/URL.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class PostHogStrategy final : public UsageFetchStrategy {
public:
    static constexpr double timeout = 30;
    // The query, fixed: no date, id or window length is ever put into it.
    static constexpr std::string_view hogQL =
        "SELECT toDate(timestamp) AS day, count(DISTINCT person_id) AS visitors, countIf(event = '$pageview') AS "
        "pageviews, count(DISTINCT `$session_id`) AS sessions FROM events WHERE event IN ('$pageview', '$screen') "
        "AND timestamp >= now() - INTERVAL 30 DAY GROUP BY day ORDER BY day";

    struct Target {
        // Tried in this order.
        std::vector<std::string> hosts;
        // Numeric characters only, never empty.
        std::string project;

        bool operator==(const Target&) const = default;
    };

    std::string id() const override { return "posthog.query"; }
    std::string displayName() const override { return "Query API"; }
    // One request per host of the target at most: a 401, 403 or 404 moves on to the next host, any
    // other failure ends the fetch.
    UsageSnapshot fetch(const FetchContext& context) const override;

    // The pasted project text, trimmed: an address with a host names its region by that host and
    // its project by the component after the first "project"; a text without a host (a scheme is
    // needed for one) must be a bare numeric id, tried on the US host and then the EU host.
    static std::optional<Target> target(std::string_view text);

    // "https://<host>/api/projects/<project>/query/", the project as one encoded path segment.
    static std::optional<URL> queryURL(std::string_view host, std::string_view project);

    // The compact JSON body: the query and the name it is recorded under.
    static std::string requestBody();

    // The 30 days ending today on the shared calendar. parseFailed when the body is not a JSON
    // object; rows that cannot be read count as nothing.
    static SpendSummary summarize(const HTTPResponse& response, Date now);
};

} // namespace tw
