// The Railway fetch: one GraphQL POST, errors before data, sums over the chosen workspaces.
#include "Providers/Railway/RailwayStrategy.hpp"

#include "Foundation/NumberText.hpp"
#include "Foundation/Text.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Railway/RailwayDescriptor.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/GraphQLQuery.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Support/Model/ISO8601.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace tw {

namespace {

// Turns one account token into a usage snapshot. fetch() obtains the secret, posts the query,
// turns away a status other than 200 and passes the reply with the trimmed pin to usage(), which
// parses and sums without any network access. There the pin is applied before anything is added
// up, so the number of workspaces left decides whether a limit and a period end are reported.
// fetch() then derives the remaining amount and moves the texts into the snapshot.
const std::string& provider() {
    static const std::string name(RailwayDescriptor::providerName);
    return name;
}

// A workspace without a name can still match by id. When the id is missing too, the empty optional
// equals no string, so the workspace does not match.
bool matchesPin(const BalanceJSON::Object& workspace, const std::string& pin) {
    const std::optional<std::string> name = BalanceJSON::string(workspace, "name");
    if (name && Text::caseInsensitiveEquals(*name, pin)) {
        return true;
    }
    // Ids are machine text: compared byte for byte.
    return BalanceJSON::string(workspace, "id") == pin;
}

std::vector<const BalanceJSON::Object*> chosen(std::vector<const BalanceJSON::Object*> all,
                                               const std::optional<std::string>& pin) {
    // A setting that held only spaces arrives as an empty string after trimming and counts as no
    // pin.
    if (!pin || pin->empty()) {
        return all;
    }
    std::vector<const BalanceJSON::Object*> matching;
    // More than one workspace can pass, for example two with the same name; they are then summed
    // like an unpinned set.
    std::copy_if(all.begin(), all.end(), std::back_inserter(matching),
                 [&](const BalanceJSON::Object* workspace) { return matchesPin(*workspace, *pin); });
    return matching.empty() ? all : matching;
}

} // namespace

RailwayStrategy::Usage RailwayStrategy::usage(const HTTPResponse& response,
                                              const std::optional<std::string>& pinnedWorkspace) {
    // Kept as a named local because the workspace pointers below refer into it; it has to live
    // until the last of them is read.
    const BalanceJSON::Object root = GraphQLQuery::object(response, provider());
    const std::vector<const BalanceJSON::Object*> workspaces =
        chosen(GraphQLQuery::objects(root, {"data", "me", "workspaces"}), pinnedWorkspace);
    // A pin cannot cause this, since chosen() falls back to the full list when nothing matches.
    // Empty means that the reply listed no workspaces.
    if (workspaces.empty()) {
        throw ProviderError::notAvailable(
            provider(), "this token can see no workspaces. A project token cannot read billing; use an account token.");
    }

    Usage usage;
    double credit = 0;
    for (const BalanceJSON::Object* workspace : workspaces) {
        // A missing or mistyped "customer" walks to nothing, so both amounts count 0.
        usage.spend += BalanceJSON::number(workspace, "customer", "currentUsage").value_or(0);
        credit += BalanceJSON::number(workspace, "customer", "creditBalance").value_or(0);
    }
    // Each amount is finite, but enough huge ones add up to infinity, which no snapshot can store.
    if (!std::isfinite(usage.spend) || !std::isfinite(credit)) {
        throw ProviderError::parseFailed(provider(), "the workspace amounts are out of range");
    }
    // The test is on the sum: credits of 5 and 7.5 give "$12.50 credit", while a total of 0 or
    // below leaves the plan absent.
    if (credit > 0) {
        usage.plan = "$" + NumberText::fixed(credit, 2) + " credit";
    }

    // Counted after the pin: with three visible workspaces and a pin that matches one, the limit,
    // period end and name are still read.
    if (workspaces.size() == 1) {
        const BalanceJSON::Object& only = *workspaces.front();
        const std::optional<double> limit = BalanceJSON::number(only, "customer", "usageLimit", "hardLimit");
        // A limit of 0 or less is treated as no limit, so fetch() does not report a remaining
        // amount of 0 for it.
        if (limit && *limit > 0) {
            usage.hardLimit = limit;
        }
        if (const std::optional<std::string> end = BalanceJSON::string(only, "customer", "billingPeriod", "end")) {
            usage.periodEnd = ISO8601::parse(*end);
        }
        usage.workspace = BalanceJSON::string(only, "name");
    } else {
        // A limit and a period belong to one workspace; none is picked for a sum.
        usage.workspace = NumberText::integer(static_cast<int64_t>(workspaces.size())) + " workspaces";
    }
    return usage;
}

UsageSnapshot RailwayStrategy::fetch(const FetchContext& context) const {
    // Asked for first, so a missing token ends the fetch before any request is sent.
    const std::string token = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider(), "Paste a Railway account token."); });
    const std::optional<URL>& url = RailwayDescriptor::graphQLURL();
    if (!url) {
        throw ProviderError::parseFailed(provider(), "could not build the GraphQL URL");
    }
    const HTTPResponse response = context.send(GraphQLQuery::request(*url, query, token, timeout));
    // Checked before the body is parsed, because usage() expects a 200 reply.
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider(), response, context.now);
    }

    std::optional<std::string> pin;
    if (const auto found = context.overrides.find(std::string(RailwayDescriptor::workspaceOverrideKey));
        found != context.overrides.end()) {
        pin = Text::trimmed(found->second);
    }
    // The class name is needed: the local variable hides the function of the same name from its
    // own initialiser on.
    Usage usage = RailwayStrategy::usage(response, pin);

    std::optional<double> remaining;
    if (usage.hardLimit) {
        // Overspending stops at zero: a limit of 20 with 25.5 spent leaves 0, while the snapshot's
        // used amount still says 25.5.
        remaining = std::max(*usage.hardLimit - usage.spend, 0.0);
        // Two finite amounts can still overflow here, when a huge limit meets a hugely negative
        // spend.
        if (!std::isfinite(*remaining)) {
            throw ProviderError::parseFailed(provider(), "the workspace amounts are out of range");
        }
    }

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::railway;
    snapshot.used = usage.spend;
    snapshot.limit = usage.hardLimit;
    snapshot.remaining = remaining;
    snapshot.unit = UsageUnit::usd;
    snapshot.resetsAt = usage.periodEnd;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    // The texts are moved out of usage, so nothing after this line may read them.
    snapshot.identity = AccountIdentity{std::nullopt, std::move(usage.workspace), std::move(usage.plan)};
    return snapshot;
}

} // namespace tw
