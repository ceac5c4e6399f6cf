// Reads a Magnific account's remaining credits, plan total and plan name with the tool
// "account_balance" of the service's MCP server, signed in with the account's stored grant. The
// grant is renewed shortly before its token runs out, and once more when the server refuses the
// token, and every renewed grant is stored again. When an API key is stored too, the 30-day usage
// summary is attached.
#pragma once

#include "Providers/Magnific/MagnificGrant.hpp"
#include "Providers/UsageFetchStrategy.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct FetchContext;

class MagnificBalanceStrategy final : public UsageFetchStrategy {
public:
    // A token this close to its expiry, in seconds, is renewed before use.
    static constexpr double expiryLeeway = 60;

    std::string id() const override { return "magnific.mcp-account-balance"; }
    std::string displayName() const override { return "MCP account_balance"; }
    // notAvailable without a grant, which hands the account to the analytics strategy.
    UsageSnapshot fetch(const FetchContext& context) const override;

    // The grant in the secondary secret, else in the primary one, each read as stored; absent when
    // neither reads as a grant. Never fails.
    static std::optional<MagnificGrant> storedGrant(const FetchContext& context);

    // Trades the grant's refresh token for new tokens and stores the new grant under the account's
    // second item, logging the renewal only once it is stored (a warning otherwise; the fetch goes
    // on with the new grant either way). Only a definite refusal is invalidCredentials: no refresh
    // token, no usable endpoints, or a 400 or 401 naming "invalid_grant" or "invalid_client". A 429
    // is rateLimited, another status apiError and an unreadable answer parseFailed; the send's
    // HTTPAPIError, cancellation included, passes unchanged.
    static MagnificGrant refreshed(const MagnificGrant& grant, const FetchContext& context);

    // The snapshot of the tool's answer. Throws parseFailed without a "credits" object or a number
    // "credits.available".
    static UsageSnapshot snapshot(const nlohmann::json& answer, const FetchContext& context,
                                  const std::string& sourceLabel);

    // The user's detail for a JSON-RPC error: the plan text for code -32001 or a message mentioning
    // "premium" in any case, else the message unchanged.
    static std::string explain(int64_t code, std::string_view message);

private:
    // The tool's answer object; a JSON-RPC error becomes insufficientPermissions.
    static nlohmann::json callBalance(const std::string& token, const FetchContext& context);
};

} // namespace tw
