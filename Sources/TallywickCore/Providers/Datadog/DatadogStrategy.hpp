// Reads Datadog's month-to-date estimated cost with an API key and an application key, on the site
// the account's override names when that is one of the service's sites, else on the default site.
#pragma once

#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"

#include <optional>
#include <string>

namespace tw {

class DatadogStrategy final : public UsageFetchStrategy {
public:
    struct Cost {
        double total = 0;
        // The first "org_name" met.
        std::optional<std::string> organization;
        std::optional<std::string> topProduct;

        bool operator==(const Cost&) const = default;
    };

    std::string id() const override { return "datadog.estimated-cost"; }
    std::string displayName() const override { return "Estimated cost"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // The site domain to ask, never empty: the "site" override without blanks, "https://" and
    // surrounding "/", lower-cased, when it is a valid host name equal to or under one of the two
    // site domains (a leading "app." dropped); the default site for anything else.
    static std::string site(const FetchContext& context);

    // Throws parseFailed for a body that is not a JSON object and notAvailable when it holds no cost.
    static Cost cost(const HTTPResponse& response);
};

} // namespace tw
