// The Magnific balance over MCP: the stored grant, its renewal under the account's lock, the tool
// call and the snapshot of its answer.
#include "Providers/Magnific/MagnificBalanceStrategy.hpp"

#include "Config/AccountConfig.hpp"
#include "Foundation/Text.hpp"
#include "HostAPI/Redaction.hpp"
#include "HostAPI/SecretNotingHTTP.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Magnific/MagnificAnalyticsStrategy.hpp"
#include "Providers/Magnific/MagnificDescriptor.hpp"
#include "Providers/Magnific/MagnificGrantLock.hpp"
#include "Providers/Shared/BestEffort.hpp"
#include "Providers/Shared/CapitalizedWords.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Support/MCP/MCPClient.hpp"
#include "Support/MCP/MCPError.hpp"
#include "Support/MCP/MCPOAuthError.hpp"
#include "Support/MCP/MCPOAuthTokens.hpp"
#include "Support/Model/JSONNumber.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <stdexcept>

namespace tw {

namespace {

const std::string provider(MagnificDescriptor::providerName);

constexpr std::string_view planWithoutMCP = "your Magnific plan does not include MCP access, so the balance is "
                                            "unavailable. The API key still reports consumption.";

// The first candidate that is present, not empty and reads as a grant, in the order given.
std::optional<MagnificGrant> firstGrant(std::initializer_list<std::optional<std::string>> candidates) {
    for (const std::optional<std::string>& text : candidates) {
        if (!text || text->empty()) {
            continue;
        }
        try {
            return JSONDecoder{}.decode<MagnificGrant>(*text);
        } catch (const std::exception&) {
            // An API key, or a grant that no longer reads: the next candidate may do.
        }
    }
    return std::nullopt;
}

// The grant as stored now. Another fetch of the account may have renewed it after this fetch's
// secrets were read, so the items are read again rather than trusted from the context.
std::optional<MagnificGrant> storedNow(const FetchContext& context) {
    if (!context.keychain) {
        return std::nullopt;
    }
    const auto read = [&](const std::string& reference) {
        return detail::bestEffort([&] { return context.keychain->read(reference, false); });
    };
    return firstGrant({read(AccountConfig::secondaryKeychainReference(context.accountID)),
                       read(AccountConfig::keychainReference(context.accountID))});
}

// Every text of the grant is noted for blanking, whatever the server later echoes of it.
void noteGrant(const MagnificGrant& grant, const FetchContext& context) {
    if (!context.secrets) {
        return;
    }
    for (const std::string* text :
         {&grant.clientID, &grant.accessToken, &grant.tokenEndpoint, &grant.authorizationEndpoint, &grant.issuer}) {
        context.secrets->add(*text);
    }
    for (const std::optional<std::string>* text : {&grant.clientSecret, &grant.refreshToken, &grant.resource}) {
        if (*text) {
            context.secrets->add(**text);
        }
    }
}

// The fetch's own way of sending: every request's credentials (the bearer token of each MCP message,
// the refresh form) are noted before it leaves, as for the fetch's other requests.
std::shared_ptr<const HTTPAPI> notingHTTP(const FetchContext& context) {
    return std::make_shared<const detail::SecretNotingHTTP>(context.http, context.secrets);
}

enum class Renewal { due, refused };

// Under the account's lock: the grant another fetch stored meanwhile when it serves, else a refresh
// of the newest stored grant (whose refresh token is the one the server still honours).
MagnificGrant renewed(const MagnificGrant& held, const FetchContext& context, Renewal reason) {
    const detail::MagnificGrantLock lock(context.accountID);
    const MagnificGrant latest = storedNow(context).value_or(held);
    noteGrant(latest, context);
    if (latest != held) {
        const bool serves = reason == Renewal::due
                                ? !latest.isExpired(context.now, MagnificBalanceStrategy::expiryLeeway)
                                : latest.accessToken != held.accessToken;
        if (serves) {
            return latest;
        }
    }
    return MagnificBalanceStrategy::refreshed(latest, context);
}

// What a failed refresh means for the account; absent for failures that pass unchanged.
std::optional<ProviderError> refreshFailure(const MCPOAuthError& error, Date now) {
    if (error.isDiscoveryFailed()) {
        // The stored token endpoint is no URL: nothing short of a new sign-in mends that.
        return ProviderError::invalidCredentials(provider);
    }
    if (!error.isTokenRequestFailed() || !error.tokenAnswer()) {
        return std::nullopt;
    }
    const MCPOAuthError::TokenAnswer& answer = *error.tokenAnswer();
    if (answer.statusCode == 200) {
        return ProviderError::parseFailed(provider, error.detail());
    }
    if (answer.statusCode == 429) {
        std::map<std::string, std::string> headers;
        if (answer.retryAfter) {
            headers.emplace("Retry-After", *answer.retryAfter);
        }
        return ProviderError::rateLimited(provider, ProviderHTTP::retryAfter(HTTPResponse(429, headers, {}), now));
    }
    const bool refused = (answer.statusCode == 400 || answer.statusCode == 401) &&
                         (answer.oauthError == "invalid_grant" || answer.oauthError == "invalid_client");
    if (refused) {
        return ProviderError::invalidCredentials(provider);
    }
    return ProviderError::apiError(provider, answer.statusCode, answer.excerpt);
}

// Stores the renewed grant where the next fetch reads it; the fetcher's keychain sends this name
// on to the account's own item when it has one.
void store(const MagnificGrant& grant, const FetchContext& context) {
    std::optional<std::string> problem;
    try {
        if (!context.keychain) {
            throw std::runtime_error("no keyring to store it in");
        }
        context.keychain->write(AccountConfig::secondaryKeychainReference(context.accountID),
                                JSONEncoder{}.encode(grant));
    } catch (const std::exception& error) {
        problem = error.what();
    }
    if (!context.logger) {
        return;
    }
    if (problem) {
        // The fetch goes on with the new grant in memory; the next one will need to sign in again
        // if the server rotated the refresh token.
        context.logger->warning("magnific", "could not store the refreshed OAuth grant for " + context.label + ": " +
                                                Redaction::scrub(*problem));
    } else {
        context.logger->info("magnific", "refreshed the OAuth grant for " + context.label);
    }
}

std::optional<std::string> planLabel(const nlohmann::json& answer) {
    const auto plan = answer.find("plan");
    if (plan == answer.end() || !plan->is_object()) {
        return std::nullopt;
    }
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const auto found = plan->find(key);
        if (found == plan->end() || !found->is_string() || found->get_ref<const std::string&>().empty()) {
            return std::nullopt;
        }
        return found->get<std::string>();
    };
    std::optional<std::string> name = text("productName");
    if (!name) {
        if (std::optional<std::string> tier = text("tier")) {
            name = detail::capitalizedWords(*tier);
        }
    }
    const auto unlimited = plan->find("isUnlimitedMode");
    const bool isUnlimited = unlimited != plan->end() && unlimited->is_boolean() && unlimited->get<bool>();
    std::string label = name.value_or("");
    if (isUnlimited) {
        label += (label.empty() ? "" : " \u00B7 ") + std::string("Unlimited");
    }
    if (label.empty()) {
        return std::nullopt;
    }
    return label;
}

const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

} // namespace

std::optional<MagnificGrant> MagnificBalanceStrategy::storedGrant(const FetchContext& context) {
    return firstGrant({context.secondarySecret, context.secret});
}

MagnificGrant MagnificBalanceStrategy::refreshed(const MagnificGrant& grant, const FetchContext& context) {
    const std::optional<MCPOAuth::ServerMetadata> server = grant.serverMetadata();
    if (!grant.refreshToken || grant.refreshToken->empty() || !server) {
        throw ProviderError::invalidCredentials(provider);
    }
    MCPOAuth::TokenSet tokens;
    try {
        tokens = MCPOAuth::refresh(*server, grant.clientID, grant.clientSecret, *grant.refreshToken, grant.resource,
                                   *notingHTTP(context), context.allowedHosts, context.now);
    } catch (const MCPOAuthError& error) {
        if (std::optional<ProviderError> mapped = refreshFailure(error, context.now)) {
            throw *mapped;
        }
        throw;
    }
    MagnificGrant next = grant;
    if (context.secrets) {
        context.secrets->add(tokens.accessToken);
        if (tokens.refreshToken) {
            context.secrets->add(*tokens.refreshToken);
        }
    }
    next.accessToken = std::move(tokens.accessToken);
    if (tokens.refreshToken) {
        next.refreshToken = std::move(tokens.refreshToken);
    }
    next.expiresAt = tokens.expiresAt;
    store(next, context);
    return next;
}

nlohmann::json MagnificBalanceStrategy::callBalance(const std::string& token, const FetchContext& context) {
    const MCPClient client(MagnificDescriptor::mcpEndpoint(), token, notingHTTP(context), context.allowedHosts);
    try {
        return client.callTool("account_balance", nlohmann::json::object());
    } catch (const MCPError& error) {
        if (error.isRPCError()) {
            throw ProviderError::insufficientPermissions(provider, explain(error.code(), error.detail()));
        }
        throw;
    }
}

std::string MagnificBalanceStrategy::explain(int64_t code, std::string_view message) {
    if (code == -32001 || Text::lowercased(message).find("premium") != std::string::npos) {
        return std::string(planWithoutMCP);
    }
    return std::string(message);
}

UsageSnapshot MagnificBalanceStrategy::snapshot(const nlohmann::json& answer, const FetchContext& context,
                                                const std::string& sourceLabel) {
    const nlohmann::json* credits = answer.is_object() ? member(answer, "credits") : nullptr;
    if (credits == nullptr || !credits->is_object()) {
        throw ProviderError::parseFailed(provider, "account_balance returned no credits object");
    }
    const std::optional<double> available = JSONNumber::parse(member(*credits, "available"));
    if (!available) {
        throw ProviderError::parseFailed(provider, "credits.available was missing or not a number");
    }
    const std::optional<double> totalPlan = JSONNumber::parse(member(*credits, "totalPlan"));
    const std::optional<double> spent = JSONNumber::parse(member(*credits, "spent"));

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::magnific;
    snapshot.used = spent ? *spent : totalPlan ? std::max(0.0, *totalPlan - *available) : 0;
    snapshot.limit = totalPlan;
    snapshot.remaining = available;
    snapshot.unit = UsageUnit::credits;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = sourceLabel;
    if (std::optional<std::string> plan = planLabel(answer)) {
        snapshot.identity = AccountIdentity{std::nullopt, std::nullopt, std::move(plan)};
    }
    return snapshot;
}

UsageSnapshot MagnificBalanceStrategy::fetch(const FetchContext& context) const {
    std::optional<MagnificGrant> grant = storedGrant(context);
    if (!grant) {
        throw ProviderError::notAvailable(provider, "not signed in, so no balance is available");
    }
    noteGrant(*grant, context);
    if (grant->isExpired(context.now, expiryLeeway)) {
        grant = renewed(*grant, context, Renewal::due);
    }
    nlohmann::json answer;
    bool refused = false;
    try {
        answer = callBalance(grant->accessToken, context);
    } catch (const MCPError& error) {
        if (!error.isUnauthorized()) {
            throw;
        }
        refused = true;
    }
    if (refused) {
        // Once only: a token refused again after a refresh reaches the fetcher as it is.
        grant = renewed(*grant, context, Renewal::refused);
        answer = callBalance(grant->accessToken, context);
    }
    UsageSnapshot balance = detail::requireFiniteSnapshot(snapshot(answer, context, id()), provider);
    if (!context.secret || context.secret->empty()) {
        return balance;
    }
    // The usage figures are a bonus: their failure is dropped, but a cancelled fetch still stops.
    return detail::bestEffort([&] {
               return detail::requireFiniteSnapshot(
                   balance.withSpendSummary(MagnificAnalyticsStrategy::spendSummary(context)), provider);
           })
        .value_or(balance);
}

} // namespace tw
