// Reads one Bitly organisation's plan limits: the organisation chosen from the list the token can
// see (a pin picks by name or guid), then every metered limit, links created first.
#pragma once

#include "HostAPI/HTTPResponse.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/UsageFetchStrategy.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct FetchContext;

class BitlyStrategy final : public UsageFetchStrategy {
public:
    static constexpr double timeout = 15;

    struct Organization {
        // Never empty.
        std::string guid;
        std::optional<std::string> name;
        std::optional<std::string> tierDisplayName;

        bool operator==(const Organization&) const = default;
    };

    struct Limit {
        // Never empty.
        std::string name;
        std::string title;
        double count = 0;
        // Only when above 0.
        std::optional<double> limit;

        bool operator==(const Limit&) const = default;
    };

    std::string id() const override { return "bitly.plan-limits"; }
    std::string displayName() const override { return "Plan limits"; }
    // Always two requests: the list, pinned or not, then the plan limits.
    UsageSnapshot fetch(const FetchContext& context) const override;

    // With a pin (trimmed here), the first organisation whose name equals it ignoring case or whose
    // guid equals it exactly, else the first; without one, the first. parseFailed for a body that is
    // not an object; notAvailable "this token can see no organizations" for an empty list or a
    // chosen organisation without a guid.
    static Organization organization(const HTTPResponse& response, const std::optional<std::string>& pinned);

    // The named limits in response order; entries without a name are skipped. parseFailed for a
    // body that is not an object.
    static std::vector<Limit> limits(const HTTPResponse& response);

    // "description" when it is a non-empty text, else the name with "_" as blanks, capitalised word
    // by word.
    static std::string title(std::string_view name, const std::optional<std::string>& description);

private:
    static Organization organization(const FetchContext& context, const ProviderHTTP::Headers& headers);
};

} // namespace tw
