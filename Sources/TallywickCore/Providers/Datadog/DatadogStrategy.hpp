// Reads Datadog's month-to-date estimated cost with an API key and an application key, on the site
// the account's override names, or the default site when none is set.
#pragma once

#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"

#include <optional>
#include <string>
#include <string_view>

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

    // The site domain a typed value names: without blanks, "https://" and the "/" around it, ASCII
    // letters lower-cased, one of the service's site domains or a name under one (a leading "app."
    // dropped); nothing for anything else.
    static std::optional<std::string> siteOf(std::string_view typed);
    // The one rule for a typed site, for the forms and the fetch: nothing for a blank text or a site
    // siteOf reads; otherwise the sentence, which tells a pasted page's address from a mistyped site.
    static std::optional<std::string> siteComplaint(std::string_view typed);
    // The site domain to ask: the default site when the "site" override is not set; siteOf of it;
    // missingSetting with siteComplaint's sentence when it names no site (never the default).
    static std::string site(const FetchContext& context);

    // Throws parseFailed for a body that is not a JSON object and notAvailable when it holds no cost.
    static Cost cost(const HTTPResponse& response);
};

} // namespace tw
