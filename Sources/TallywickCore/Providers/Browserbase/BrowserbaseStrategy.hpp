// Reads one Browserbase project's usage: the pinned project, or the one project the key can see,
// then its browser minutes and proxy traffic.
#pragma once

#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"

#include <optional>
#include <string>

namespace tw {

struct FetchContext;

class BrowserbaseStrategy final : public UsageFetchStrategy {
public:
    static constexpr double timeout = 15;

    struct Project {
        std::string id;
        std::optional<std::string> name;

        bool operator==(const Project&) const = default;
    };

    std::string id() const override { return "browserbase.project-usage"; }
    std::string displayName() const override { return "Project usage API"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // The one listed project. notAvailable "no project is visible to this key" unless the body is a
    // non-empty array of objects whose first holds a string "id"; with two or more, notAvailable
    // naming the count, since reading the first would silently pick one of several.
    static Project onlyProject(const HTTPResponse& response);

    // Decimal gigabytes rounded to two places, halves away from zero.
    static double gigabytes(double bytes);

private:
    static Project resolveProject(const FetchContext& context, const std::string& key);
};

} // namespace tw
