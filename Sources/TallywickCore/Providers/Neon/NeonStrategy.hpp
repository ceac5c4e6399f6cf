// Reads one Neon project's compute time: the pinned project id, or the project chosen from the
// list the key can see, then that project's compute seconds, quota, period end and active time.
#pragma once

#include "Foundation/Date.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/UsageFetchStrategy.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct FetchContext;

class NeonStrategy final : public UsageFetchStrategy {
public:
    static constexpr double timeout = 15;

    struct Project {
        // 0 when the reply has no readable value.
        double computeSeconds = 0;
        std::optional<double> activeSeconds;
        // Only when above 0: a quota of 0 means the project is not capped.
        std::optional<double> quota;
        std::optional<Date> periodEnd;
        std::optional<std::string> name;
        std::optional<std::string> plan;

        bool operator==(const Project&) const = default;
    };

    std::string id() const override { return "neon.compute-time"; }
    std::string displayName() const override { return "Compute time"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // Whether a pin (already trimmed) can be sent as a project id without asking for the list:
    // not empty, and every character a letter, a number (both in the Unicode sense) or "-".
    static bool isProjectIDPin(std::string_view pin);

    // The id of the chosen listed project: with a pin (trimmed here), the first whose name equals it
    // ignoring case or whose id equals it exactly, else the first; without one, the first. Throws
    // parseFailed for a body that is not an object and notAvailable "this key can see no projects"
    // for an empty list or a chosen project without a non-empty string id.
    static std::string firstProjectID(const HTTPResponse& response, const std::optional<std::string>& pinned);

    // The project detail; parseFailed "the response carried no project" without a "project" object.
    static Project project(const HTTPResponse& response);

private:
    static std::string projectID(const ProviderHTTP::Headers& headers, const FetchContext& context);
};

} // namespace tw
