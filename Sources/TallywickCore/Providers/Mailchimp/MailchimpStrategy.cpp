// The Mailchimp fetch: the data centre from the key, then one GET of the API root on its host.
#include "Providers/Mailchimp/MailchimpStrategy.hpp"

#include "Providers/FetchContext.hpp"
#include "Providers/Mailchimp/MailchimpDescriptor.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/BasicCredentials.hpp"
#include "Providers/Shared/CapitalizedWords.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <utility>

namespace tw {
namespace {

// Fetches a Mailchimp account's contact count with one authenticated GET. fetch derives the data
// centre, the URL and the Basic header from the key in turn, and a step that yields nothing throws
// before a request is sent. Only a reply with status 200 reaches account, which reads the body
// into a record that fetch then moves into the snapshot.
const std::string& provider() {
    static const std::string name(MailchimpDescriptor::providerName);
    return name;
}

// The service takes any user name; the key is the password.
constexpr std::string_view basicUser = "tallywick";

} // namespace

MailchimpStrategy::Account MailchimpStrategy::account(const HTTPResponse& response) {
    const BalanceJSON::Object root = BalanceJSON::object(response, provider());
    Account read;
    // The total is required rather than defaulted, since a missing member read as 0 would look
    // like an empty audience.
    read.subscribers =
        BalanceJSON::require(BalanceJSON::number(root, "total_subscribers"), provider(), "total_subscribers");
    // The pricing type is consulted only when there is no plan name. With neither present the plan
    // stays absent and the fetch still succeeds.
    if (std::optional<std::string> plan = BalanceJSON::string(root, "account_plan_name")) {
        read.plan = std::move(plan);
    } else if (const std::optional<std::string> type = BalanceJSON::string(root, "pricing_plan_type")) {
        read.plan = detail::capitalizedWords(*type);
    }
    read.name = BalanceJSON::string(root, "account_name");
    read.email = BalanceJSON::string(root, "account_email");
    // "email" is only a fallback and never replaces an "account_email" that was read.
    if (!read.email) {
        read.email = BalanceJSON::string(root, "email");
    }
    return read;
}

UsageSnapshot MailchimpStrategy::fetch(const FetchContext& context) const {
    const std::string key = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider(), "Paste a Mailchimp API key."); });
    const std::optional<std::string> dataCentre = MailchimpDescriptor::dataCentre(key);
    // A bad suffix is reported as a credentials error because pasting the whole key again can cure
    // it. The later build failures are reported as parseFailed.
    if (!dataCentre) {
        throw ProviderError::missingCredentials(provider(),
                                                "That key has no data centre suffix. A Mailchimp key ends in a dash "
                                                "and something like us14; copy the whole thing.");
    }
    const std::optional<URL> url = MailchimpDescriptor::rootURL(*dataCentre);
    if (!url) {
        throw ProviderError::parseFailed(provider(), "could not build the API root URL for " + *dataCentre);
    }
    // The whole key is the password, suffix included; the data centre was copied out of it, not
    // cut off.
    const std::optional<std::string> authorization = BasicCredentials::header(basicUser, key);
    if (!authorization) {
        throw ProviderError::parseFailed(provider(), "could not build the request");
    }

    const HTTPResponse response = context.send(ProviderHTTP::get(*url, {{"Authorization", *authorization}}, timeout));
    // Any status but 200 is an error here, other 2xx codes included, because account expects a
    // body to read.
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider(), response, context.now);
    }
    Account read = account(response);

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::mailchimp;
    snapshot.used = read.subscribers;
    snapshot.unit = UsageUnit::contacts;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    // The moves empty the record's texts, so nothing may read them from it after this line.
    snapshot.identity = AccountIdentity{std::move(read.email), std::move(read.name), std::move(read.plan)};
    return detail::requireFiniteSnapshot(std::move(snapshot), provider());
}

} // namespace tw
