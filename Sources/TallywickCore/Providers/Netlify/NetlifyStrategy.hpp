// Reads one Netlify account's build minutes: the pinned account, or the first the token can see,
// then that account's build status with the minutes used, the minutes included and the cycle end.
#pragma once

#include "Foundation/Date.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/UsageFetchStrategy.hpp"

#include <optional>
#include <string>

namespace tw {

struct FetchContext;

class NetlifyStrategy final : public UsageFetchStrategy {
public:
    static constexpr double timeout = 15;

    struct Account {
        std::string accountID;
        std::optional<std::string> name;
        std::optional<std::string> typeName;

        bool operator==(const Account&) const = default;
    };

    struct Minutes {
        double used = 0;
        // Only when above 0.
        std::optional<double> included;
        std::optional<Date> periodEnd;

        bool operator==(const Minutes&) const = default;
    };

    std::string id() const override { return "netlify.build-minutes"; }
    std::string displayName() const override { return "Build minutes"; }
    // One request when an account is pinned, else two, one after the other.
    UsageSnapshot fetch(const FetchContext& context) const override;

    // The first element of a JSON array of objects with a string "id"; anything else is
    // notAvailable "this token can see no accounts". Later elements are never read.
    static Account firstAccount(const HTTPResponse& response);
    // An object as it is, or the first element of a non-empty array of objects; parseFailed "the
    // build status was neither an object nor a list" otherwise.
    static BalanceJSON::Object firstObject(const HTTPResponse& response);
    // The "minutes" block of the build status; parseFailed "the build status carried no minutes
    // block" when there is none.
    static Minutes minutes(const HTTPResponse& response);

private:
    static Account resolveAccount(const FetchContext& context, const ProviderHTTP::Headers& headers);
};

} // namespace tw
