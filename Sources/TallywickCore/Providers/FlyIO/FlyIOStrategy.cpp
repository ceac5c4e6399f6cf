// The Fly.io fetch: one GraphQL POST, errors before data, credit summed from cents.
#include "Providers/FlyIO/FlyIOStrategy.hpp"

#include "Foundation/NumberText.hpp"
#include "Foundation/Text.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/FlyIO/FlyIODescriptor.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/CapitalizedWords.hpp"
#include "Providers/Shared/GraphQLQuery.hpp"
#include "Providers/Shared/Money.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace tw {

namespace {

// Turns one GraphQL reply into a credit snapshot. fetch() obtains the token, sends the request,
// turns away statuses other than 200, and hands the reply and the trimmed pin to balance().
// balance() narrows the organizations with chosen(), sums their credit, and asks planLabel() for a
// label when exactly one is left. The organizations travel as non-owning pointers and are used
// only while balance() still holds the parsed root.
const std::string& provider() {
    static const std::string name(FlyIODescriptor::providerName);
    return name;
}

// Compares whole texts, so the pin "acme" matches "Acme" but not "acme-labs". A slug that is
// missing or different still leaves the name to be tried.
bool matchesPin(const BalanceJSON::Object& organization, const std::string& pin) {
    for (const char* key : {"slug", "name"}) {
        const std::optional<std::string> text = BalanceJSON::string(organization, key);
        if (text && Text::caseInsensitiveEquals(*text, pin)) {
            return true;
        }
    }
    return false;
}

std::vector<const BalanceJSON::Object*> chosen(std::vector<const BalanceJSON::Object*> all,
                                               const std::optional<std::string>& pin) {
    // An empty pin counts as no pin; a setting of nothing but blanks arrives here empty after the
    // trim in fetch().
    if (!pin || pin->empty()) {
        return all;
    }
    std::vector<const BalanceJSON::Object*> matching;
    std::copy_if(all.begin(), all.end(), std::back_inserter(matching),
                 [&](const BalanceJSON::Object* organization) { return matchesPin(*organization, *pin); });
    // Several organizations can match, for example when one's slug equals another's name, and all
    // of them are kept. The result is empty only if the input was, so the empty check in balance()
    // means that the token sees nothing, not that the pin missed.
    return matching.empty() ? all : matching;
}

} // namespace

// The paid flag counts only while the status gives nothing to report. A status such as "PAST_DUE"
// wins over it and becomes "PAST DUE" before the words are capitalised.
std::string FlyIOStrategy::planLabel(const std::optional<std::string>& billingStatus, bool paidPlan) {
    if (!billingStatus || *billingStatus == "CURRENT") {
        return paidPlan ? "Paid plan" : "Hobby";
    }
    std::string words = *billingStatus;
    std::replace(words.begin(), words.end(), '_', ' ');
    return detail::capitalizedWords(words);
}

FlyIOStrategy::Balance FlyIOStrategy::balance(const HTTPResponse& response,
                                              const std::optional<std::string>& pinnedOrganization) {
    const BalanceJSON::Object root = GraphQLQuery::object(response, provider());
    const std::vector<const BalanceJSON::Object*> organizations =
        chosen(GraphQLQuery::objects(root, {"data", "organizations", "nodes"}), pinnedOrganization);
    if (organizations.empty()) {
        throw ProviderError::notAvailable(
            provider(),
            "this token can see no organizations. A deploy token is scoped to one app and cannot read billing.");
    }

    Balance result;
    for (const BalanceJSON::Object* organization : organizations) {
        // An organization without a readable credit figure adds 0 instead of failing the whole
        // read. A value of 1250 cents adds 12.5 dollars.
        const double cents = BalanceJSON::number(organization, "creditBalance").value_or(0);
        result.balance += Money::fromMinorUnits(cents, "USD");
    }
    // Each amount is finite, but enough huge ones add up to infinity, which no snapshot can store.
    if (!std::isfinite(result.balance)) {
        throw ProviderError::parseFailed(provider(), "the credit balances are out of range");
    }

    // Tests the organizations left after the pin, not those the token can see: with three visible
    // and one pinned, the plan is still read.
    if (organizations.size() == 1) {
        const BalanceJSON::Object& only = *organizations.front();
        const nlohmann::json* paid = BalanceJSON::walk(&only, {"paidPlan"});
        // Only a JSON boolean says yes; a 1 or "true" does not.
        const bool paidPlan = paid != nullptr && paid->is_boolean() && paid->get<bool>();
        result.plan = planLabel(BalanceJSON::string(only, "billingStatus"), paidPlan);
        result.organization = BalanceJSON::string(only, "slug");
        if (!result.organization) {
            result.organization = BalanceJSON::string(only, "name");
        }
    } else {
        // The plan stays absent here, since one label could not stand for several organizations.
        // Three of them give "3 organizations".
        result.organization = NumberText::integer(static_cast<int64_t>(organizations.size())) + " organizations";
    }
    return result;
}

UsageSnapshot FlyIOStrategy::fetch(const FetchContext& context) const {
    const std::string token = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider(), "Paste a " + provider() + " access token."); });
    const std::optional<URL>& url = FlyIODescriptor::graphQLURL();
    if (!url) {
        throw ProviderError::parseFailed(provider(), "could not build the GraphQL URL");
    }
    const HTTPResponse response = context.send(GraphQLQuery::request(*url, query, token, timeout));
    // Has to come before balance(), which expects a 200 reply. GraphQL errors can arrive inside a
    // 200 body, so passing this test does not yet mean there is data.
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider(), response, context.now);
    }

    std::optional<std::string> pin;
    if (const auto found = context.overrides.find(std::string(FlyIODescriptor::organizationOverrideKey));
        found != context.overrides.end()) {
        // balance() compares the pin as given, so a stray blank would match nothing and quietly
        // widen the total to every organization.
        pin = Text::trimmed(found->second);
    }
    Balance read = balance(response, pin);

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::flyio;
    // The query asks for credit and not for spending, so nothing is reported as used and the whole
    // balance goes into remaining.
    snapshot.used = 0;
    snapshot.remaining = read.balance;
    snapshot.unit = UsageUnit::usd;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    snapshot.identity = AccountIdentity{std::nullopt, std::move(read.organization), std::move(read.plan)};
    return snapshot;
}

} // namespace tw
