// Reads a RevenueCat project's proceeds: the project pinned by the account or the first the key can
// see, the revenue metric over the chosen window and over today, and the overview figures as an
// extra that may fail quietly.
#pragma once

#include "Foundation/URL.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/SpendMetric.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tw {

class RevenueCatStrategy final : public UsageFetchStrategy {
public:
    struct Project {
        std::string id;
        // Absent for a project pinned by the account.
        std::optional<std::string> name;

        bool operator==(const Project&) const = default;
    };

    std::string id() const override { return "revenuecat.revenue-metric"; }
    std::string displayName() const override { return "Revenue metric"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // The pinned project without a request, or the first project of the list.
    static Project resolveProject(const FetchContext& context, const ProviderHTTP::Headers& headers);
    // notAvailable unless the first item of "items" is an object with a string "id".
    static Project firstProject(const HTTPResponse& response);

    // The revenue metric of the project between the two day keys. The id goes into the path as it
    // is, so it has to be made of characters a path carries unchanged; otherwise parseFailed, and
    // nothing is sent.
    static URL revenueURL(const std::string& project, const std::string& from, const std::string& to);
    // The proceeds, in dollars; notAvailable for a project that reports in another currency.
    static double amount(const HTTPResponse& response);

    // The overview figures; empty for a status other than 200. Throws what the request or the
    // reading throws.
    static std::vector<SpendMetric> overview(const FetchContext& context, const ProviderHTTP::Headers& headers,
                                             const std::string& project);
    static std::vector<SpendMetric> overviewMetrics(const HTTPResponse& response);
};

} // namespace tw
