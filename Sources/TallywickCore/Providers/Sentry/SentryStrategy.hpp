// Reads one Sentry organisation's error events: the pinned slug, or the first organisation the
// token can see, then the accepted and dropped events per interval over the spend window.
#pragma once

#include "Foundation/URL.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/DailySpend.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct FetchContext;

class SentryStrategy final : public UsageFetchStrategy {
public:
    static constexpr double timeout = 15;

    struct Organization {
        std::string slug;
        std::optional<std::string> name;

        bool operator==(const Organization&) const = default;
    };

    struct Stats {
        // One entry per readable interval start, as parsed, in response order.
        std::vector<DailySpend> daily;
        double accepted = 0;
        // Dropped for quota reasons: rate limited, abuse and cardinality limited.
        double rateLimited = 0;

        bool operator==(const Stats&) const = default;
    };

    std::string id() const override { return "sentry.stats-v2"; }
    std::string displayName() const override { return "Event counts"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // The first element of a non-empty JSON array of objects, which must hold a string "slug";
    // notAvailable "this token can see no organisations. Check it has org:read." otherwise.
    static Organization firstOrganization(const HTTPResponse& response);

    // "/api/0/organizations/<slug>/stats_v2/" with the query of accepted-or-not error counts per
    // day over `days` days. The slug is taken as it is, never encoded, so it is refused with
    // parseFailed "could not build the stats URL" unless it is made of URL-unreserved characters:
    // a pinned or listed "/", "?", "#", "%", blank or non-ASCII text, "." or ".." would otherwise
    // change where the token is sent.
    static URL statsURL(std::string_view organization, int64_t days);

    // parseFailed "the response was not a JSON object" for a body that is not an object.
    static Stats stats(const HTTPResponse& response);

private:
    static Organization resolveOrganization(const FetchContext& context, const ProviderHTTP::Headers& headers);
};

} // namespace tw
