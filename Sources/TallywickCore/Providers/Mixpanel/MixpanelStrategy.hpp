// Reads one Mixpanel project: the service-account username and the project with its region read
// from the second field, then two segmentation queries of the page-view event (unique users, then
// all events) into daily visitors and page views.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/URL.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

class MixpanelStrategy final : public UsageFetchStrategy {
public:
    static constexpr double timeout = 30;

    struct Project {
        // One of the region hosts.
        std::string host;
        // Numeric characters only, never empty.
        std::string id;

        bool operator==(const Project&) const = default;
    };

    struct Target {
        std::string username;
        std::string host;
        std::string project;

        bool operator==(const Target&) const = default;
    };

    std::string id() const override { return "mixpanel.segmentation"; }
    std::string displayName() const override { return "Segmentation query"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // The second field split at white space and commas into exactly two pieces, one of which reads
    // as a project and the other, the username, does not. Absent otherwise, and for invalid UTF-8.
    static std::optional<Target> target(std::string_view text);

    // One piece, trimmed: a bare numeric id (US region), "<region>:<id>" with a region key in any
    // case, or a project address on a region host (a leading "www." on the US host allowed) whose
    // first "project" path component is followed by a numeric one.
    static std::optional<Project> project(std::string_view piece);

    // The segmentation address of `type` ("unique" or "general") from `from` to `to`, every query
    // value encoded. Absent when the parts make no URL.
    static std::optional<URL> segmentationURL(const Target& target, std::string_view type, std::string_view from,
                                              std::string_view to);

    // The counts of one 200 answer by the day its date keys name, summed over all series.
    // parseFailed when the body is not a JSON object.
    static std::map<Date, double> counts(const HTTPResponse& response);

    // The `days` days ending today on the shared calendar.
    static SpendSummary summarize(const std::map<Date, double>& visitors, const std::map<Date, double>& pageviews,
                                  Date now, int64_t days);
};

} // namespace tw
