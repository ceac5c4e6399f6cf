// Reads one Turso organisation's billing-cycle usage: the organisation chosen from the list the
// token can see (a pin picks by slug or name), then its rows read and rows written.
#pragma once

#include "HostAPI/HTTPResponse.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/UsageFetchStrategy.hpp"

#include <optional>
#include <string>

namespace tw {

struct FetchContext;

class TursoStrategy final : public UsageFetchStrategy {
public:
    static constexpr double timeout = 15;

    struct Organization {
        // Never empty.
        std::string slug;
        std::optional<std::string> name;
        // "plan_id", or the over-quota block when reads or writes are blocked.
        std::optional<std::string> plan;

        bool operator==(const Organization&) const = default;
    };

    struct Usage {
        double rowsRead = 0;
        double rowsWritten = 0;

        bool operator==(const Usage&) const = default;
    };

    std::string id() const override { return "turso.cycle-usage"; }
    std::string displayName() const override { return "Billing cycle usage"; }
    // Always two requests: the list, pinned or not, then the usage.
    UsageSnapshot fetch(const FetchContext& context) const override;

    // With a pin (trimmed here), the first organisation whose slug, then name, equals it ignoring
    // case, else the first; without one, the first. A body that is not an array of objects counts as
    // an empty list; an empty list or a chosen organisation without a slug is notAvailable.
    static Organization organization(const HTTPResponse& response, const std::optional<std::string>& pinned);

    // parseFailed for a body that is not an object or has no readable
    // "organization.usage.rows_read"; rows written default to 0.
    static Usage usage(const HTTPResponse& response);

private:
    static Organization organization(const ProviderHTTP::Headers& headers, const FetchContext& context);
};

} // namespace tw
