// The Hunter row: its descriptor and the reading of its account answer, where the tighter of the
// search and verification pools leads.
#include "Providers/Hunter/HunterDescriptor.hpp"

#include "Foundation/URL.hpp"
#include "Providers/ProviderError.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/SimpleBalanceSpec.hpp"
#include "Providers/Shared/SimpleRequest.hpp"
#include "Support/Model/ISO8601.hpp"

#include <string>
#include <vector>

namespace tw {

namespace {

// Turns Hunter's account answer into one balance reading and supplies the descriptor that wires
// this reading to a request. The descriptor hands parse to the shared balance spec along with the
// endpoint and the key header, so parse sees only the reply and sends nothing itself. Inside
// parse, bucket extracts the pools one at a time, their fill ratios pick the leader, and the
// leader supplies the headline figures while the other pool becomes an extra window. One usable
// pool is enough for a reading; with none, parse throws.
constexpr const char* endpoint = "https://api.hunter.io/v2/account";

struct Pool {
    std::string name;
    double used = 0;
    // The period's allowance, not what is left of it.
    double available = 0;

    // The share of the allowance spent: 40 used of 50 gives 0.8. A zero or negative allowance
    // gives 0 instead of a division by zero, so such a pool cannot overtake one that comes before
    // it.
    double fill() const { return available > 0 ? used / available : 0; }
    // "searches" gives "Searches".
    std::string title() const {
        std::string text = name;
        // The empty check must come first, since text[0] is read right after it. Only ASCII
        // lower-case letters are changed; other first characters stay as they are.
        if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
            text[0] = static_cast<char>(text[0] - 'a' + 'A');
        }
        return text;
    }
};

std::optional<Pool> bucket(const BalanceJSON::Object& root, const char* name) {
    const BalanceJSON::Object* pool = BalanceJSON::walk(&root, {"data", "requests", name});
    if (pool == nullptr || !pool->is_object()) {
        return std::nullopt;
    }
    const auto used = BalanceJSON::number(pool, "used");
    const auto available = BalanceJSON::number(pool, "available");
    // Both numbers are needed. A pool lacking either is dropped whole, because a default of 0
    // would show as an unused pool or as one without an allowance.
    if (!used || !available) {
        return std::nullopt;
    }
    return Pool{name, *used, *available};
}

} // namespace

BalanceReading HunterDescriptor::parse(const HTTPResponse& response, const FetchContext&) {
    const std::string name(providerName);
    const BalanceJSON::Object root = BalanceJSON::object(response, name);
    const BalanceJSON::Object* requests = BalanceJSON::walk(&root, {"data", "requests"});
    // Tested apart from the pools themselves, so that an answer without the requests object gets a
    // different message from one whose pools are unreadable.
    if (requests == nullptr || !requests->is_object()) {
        throw ProviderError::parseFailed(name, "the response carried no request pools");
    }
    std::vector<Pool> pools;
    // The order matters: the first usable pool is the leader until another beats it.
    for (const char* poolName : {"searches", "verifications"}) {
        if (auto pool = bucket(root, poolName)) {
            pools.push_back(std::move(*pool));
        }
    }
    if (pools.empty()) {
        throw ProviderError::parseFailed(name, "no pool had usable numbers");
    }
    // Only a strictly fuller pool takes the lead, so searches win a tie (and any comparison with
    // NaN, which is never greater).
    std::size_t leader = 0;
    for (std::size_t index = 1; index < pools.size(); ++index) {
        if (pools[index].fill() > pools[leader].fill()) {
            leader = index;
        }
    }
    // With searches at 40 of 50 (0.8) and verifications at 90 of 100 (0.9), verifications lead: 10
    // remaining of 100, and searches become the extra window. This refers into the vector, so
    // pools must not grow or shrink from here on.
    const Pool& lead = pools[leader];

    BalanceReading reading;
    // Not floored: an overdrawn pool shows how far past its allowance it went.
    reading.remaining = lead.available - lead.used;
    reading.limit = lead.available;
    reading.used = lead.used;
    for (const Pool& pool : pools) {
        if (pool.name != lead.name) {
            reading.extraWindows.push_back(
                NamedWindow{pool.name, pool.title(), pool.used, pool.available, UsageUnit::requests, std::nullopt});
        }
    }
    reading.resetsAt = ISO8601::parse(BalanceJSON::string(root, "data", "reset_date"));
    std::optional<std::string> plan = BalanceJSON::string(root, "data", "plan_name");
    // The leading pool is named in the plan text, as the headline figures alone do not say which
    // pool they belong to. Without a plan name the text stays absent.
    if (plan) {
        *plan += " \u00B7 " + lead.name;
    }
    reading.identity = AccountIdentity{BalanceJSON::string(root, "data", "email"), std::nullopt, std::move(plan)};
    reading.unit = UsageUnit::requests;
    return reading;
}

const ProviderDescriptor& HunterDescriptor::descriptor() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The URL is dereferenced unchecked, which relies on the endpoint literal being
    // well formed.
    static const ProviderDescriptor built =
        SimpleBalanceSpec::make(ProviderID::hunter, std::string(providerName), UsageUnit::requests,
                                CredentialField{"API key",
                                                "Paste the Hunter key",
                                                "The account endpoint is free and consumes no credit.",
                                                "https://hunter.io/api-keys",
                                                false,
                                                {"Sign in to Hunter and open API keys in the dashboard.",
                                                 "Copy an existing key, or generate a new one."}},
                                "https://hunter.io/api-documentation/v2#account", "2026-09-16", endpoint,
                                "plan, reset date, and the search and verification pools", {"api.hunter.io"}, 0xFF7A59,
                                "envelope.badge.person.crop", "https://hunter.io/dashboard",
                                "Searches and verifications are separate pools; the tighter one leads.", 300,
                                SourceKind::api, SimpleRequest::header("X-API-KEY", *URL::make(endpoint)), &parse)
            .descriptor();
    return built;
}

} // namespace tw
