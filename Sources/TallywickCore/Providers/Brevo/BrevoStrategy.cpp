// The Brevo fetch: one GET of the account record.
#include "Providers/Brevo/BrevoStrategy.hpp"

#include "Foundation/Text.hpp"
#include "Providers/Brevo/BrevoDescriptor.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Support/Model/JSONNumber.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>

namespace tw {

namespace {

// Fetches the Brevo account record with the key in an api-key header and turns it into a snapshot.
// fetch lets only a 200 reply through to account(), which reads the plan entries and the owner's
// details. Missing parts leave their fields empty instead of failing the whole reading. E-mail
// credits become the remaining balance and SMS credits a window of their own.
const std::string& provider() {
    static const std::string name(BrevoDescriptor::providerName);
    return name;
}

} // namespace

BrevoStrategy::Account BrevoStrategy::account(const HTTPResponse& response) {
    const BalanceJSON::Object root = BalanceJSON::object(response, provider());
    Account account;
    const nlohmann::json* plan = BalanceJSON::walk(&root, {"plan"});
    // One element of another shape makes the whole list unreadable, not just that element.
    const bool readable =
        plan != nullptr && plan->is_array() &&
        std::all_of(plan->begin(), plan->end(), [](const nlohmann::json& e) { return e.is_object(); });
    // An unreadable list leaves both credit figures and the plan name empty, while the address and
    // company below are still read.
    if (readable) {
        for (const nlohmann::json& entry : *plan) {
            const std::optional<std::string> type = BalanceJSON::string(entry, "type");
            const std::optional<double> credits = JSONNumber::parse(BalanceJSON::walk(&entry, {"credits"}));
            // An entry without a type counts as an e-mail entry. Entries "free" with 300, "SMS"
            // with 50 and "extra" with 120 end as 120 e-mail credits under the plan name "extra"
            // and 50 SMS credits.
            if (Text::lowercased(type.value_or("")) == "sms") {
                account.smsCredits = credits;
            } else {
                account.emailCredits = credits;
                account.planName = type;
            }
        }
    }
    account.email = BalanceJSON::string(root, "email");
    account.company = BalanceJSON::string(root, "companyName");
    return account;
}

UsageSnapshot BrevoStrategy::fetch(const FetchContext& context) const {
    const std::string key = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider(), "Paste a Brevo v3 API key."); });
    const HTTPResponse response =
        context.send(ProviderHTTP::get(BrevoDescriptor::accountURL(), {{"api-key", key}}, timeout));
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider(), response, context.now);
    }
    Account read = account(response);

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::brevo;
    // The record is read only for credits left, so there is no consumption to report, and
    // remaining stays empty when no e-mail figure was found.
    snapshot.used = 0;
    snapshot.remaining = read.emailCredits;
    snapshot.unit = UsageUnit::credits;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    snapshot.identity = AccountIdentity{std::move(read.email), std::move(read.company), std::move(read.planName)};
    // Tests for presence, not for a value above 0: a pool of 0 credits still gets its window. The
    // pool goes in as the limit with 0 used, so 50 credits show as 0 of 50.
    if (read.smsCredits) {
        snapshot.extraWindows.push_back(
            NamedWindow{"sms", "SMS credits", 0, read.smsCredits, UsageUnit::credits, std::nullopt});
    }
    return snapshot;
}

} // namespace tw
