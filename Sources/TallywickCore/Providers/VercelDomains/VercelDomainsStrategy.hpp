// Lists the domains bought through Vercel for a personal account or one team: pages of domains
// followed by their time cursor, keeping only the domains that carry an expiry date (the ones
// registered at Vercel rather than merely pointed at it).
#pragma once

#include "Foundation/URL.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/DomainRecord.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct FetchContext;

class VercelDomainsStrategy final : public UsageFetchStrategy {
public:
    static constexpr double timeout = 15;
    static constexpr std::string_view limit = "100";
    // Pages per fetch; reaching it is not an error.
    static constexpr int64_t maximumPages = 20;

    struct Page {
        // The kept records, in page order.
        std::vector<DomainRecord> domains;
        // "pagination"."next" as a whole number in decimal: the "until" of the next page.
        std::optional<std::string> next;
    };

    std::string id() const override { return "vercel-domains.list"; }
    std::string displayName() const override { return "Domains v5"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // Reads one 200 page. Throws parseFailed: "the response was not a JSON object", or "the
    // response carried no domains" when "domains" is missing or not an array of objects. A domain
    // is kept when its "name" is a string and its "expiresAt" a number of milliseconds (or text
    // holding one) that lands in the years 1 to 9999. "next" counts only when it is a finite
    // number within the signed 64-bit range; its fraction is dropped.
    static Page parse(const HTTPResponse& response);

    // "/v5/domains" with "limit", "teamId" when the team is not empty, and "until" after the first page.
    static URL pageURL(std::string_view teamID, const std::optional<std::string>& until);
};

} // namespace tw
