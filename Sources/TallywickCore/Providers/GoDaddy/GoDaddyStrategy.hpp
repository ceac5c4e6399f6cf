// Lists the active domains of a GoDaddy account: pages of up to 1000 domains, each page asked for
// from the last domain of the one before, with cancelled, transferred-out, deleted and repossessed
// domains left out.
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

class GoDaddyStrategy final : public UsageFetchStrategy {
public:
    static constexpr double timeout = 15;
    // Domains asked for per page; only a page this full can have a next one.
    static constexpr int64_t pageSize = 1000;
    // Pages per fetch; reaching it is not an error.
    static constexpr int64_t maximumPages = 20;

    struct Page {
        // The kept records, in page order.
        std::vector<DomainRecord> domains;
        // Elements on the page, skipped ones included.
        int64_t count = 0;
        // The "domain" of the page's last element, skipped or not: the marker of the next page.
        std::optional<std::string> last;
    };

    std::string id() const override { return "godaddy.domains"; }
    std::string displayName() const override { return "Domains v1"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // Reads one 200 page. Throws parseFailed "expected a list of domains" unless the body is a
    // JSON array of objects. An element is skipped when its "domain" is not a string or its
    // "status" is a string isGone calls gone. The page's parsed tree is gone when this returns.
    static Page parse(const HTTPResponse& response);

    // Compared in upper case: begins with "CANCELLED", holds "TRANSFERRED_OUT" or "DELETED", or
    // is exactly "REPOSSESSED".
    static bool isGone(std::string_view status);

    // "/v1/domains" with "limit" and, after the first page, "marker".
    static URL pageURL(const std::optional<std::string>& marker);
};

} // namespace tw
