// The two payment processors read in depth, as the manifest serves them, and one fetch of each
// through the fetcher with its key in the keychain.
#include "Config/AccountConfig.hpp"
#include "Foundation/TimeZone.hpp"
#include "HostAPI/NullLogger.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Providers/UsageFetcher.hpp"
#include "Support/DescriptorChecks.hpp"
#include "Support/FetcherTest.hpp"
#include "Support/InMemoryKeychain.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::Reply;

// Pins the published descriptors of Stripe and Dodo Payments value by value, then shows that a
// real fetch honours them. Each table row says what one descriptor must hold; the first test looks
// the descriptor up by id and compares the rest of the row with it. The second test sends both
// providers in turn through one fetcher, with canned JSON answering by address. Its scripted HTTP
// object and keychain are shared by the rows, so requests are counted relative to a number taken
// before each fetch.
struct DescriptorRow {
    ProviderID id;
    const char* displayName;
    const char* fieldTitle;
    const char* placeholder;
    std::vector<std::string> steps;
    std::vector<std::string> allowedHosts;
    const char* strategyID;
    const char* strategyName;
    uint32_t accentHex;
    const char* symbolName;
    const char* docCheckedAt;
    std::vector<std::string> endpoints;
    const char* caveat;
    const char* help;
};

// Rows are filled by position and many neighbouring members are plain strings, so two swapped
// values still compile and only show up as failed comparisons. Adjacent literals join into one
// string: that is wanted in the long caveats, but a comma lost between two steps would silently
// merge them. The Dodo row allows two hosts yet lists live addresses only as its endpoints.
const DescriptorRow expectedDescriptors[] = {
    {ProviderID::stripe,
     "Stripe",
     "Secret or restricted key",
     "sk_live_… or rk_live_…",
     {"In the Stripe Dashboard, switch to live mode and open the API keys page.",
      "Click Create restricted key and give it a name.",
      "Set Balance transactions, Events and Subscriptions to Read; leave everything else at None.",
      "Click Create key, complete verification and copy the rk_live_ value: it is shown only once."},
     {"api.stripe.com"},
     "stripe.balance-transactions",
     "Balance ledger",
     0x635BFF,
     "creditcard",
     "2026-09-16",
     {"GET https://api.stripe.com/v1/balance_transactions", "GET https://api.stripe.com/v1/events",
      "GET https://api.stripe.com/v1/subscriptions"},
     "Net of Stripe's fees, refunds and disputes. Payouts to your bank are movements, not revenue, so they are "
     "excluded.",
     "A restricted key with read access to balance transactions is enough for revenue. Add read access to events and "
     "subscriptions for the activity feed and MRR. Tallywick never writes to Stripe."},
    {ProviderID::dodoPayments,
     "Dodo Payments",
     "API key",
     "Paste the Dodo Payments key",
     {"Open Developer, then API Keys in the Dodo Payments dashboard.",
      "Pick Live mode, or Test mode if you want to read test payments.", "Click Add API Key and give it a name.",
      "Leave write access off so the key is read-only.", "Copy the key now: it is not shown again."},
     {"live.dodopayments.com", "test.dodopayments.com"},
     "dodo-payments.payments",
     "Payments",
     0x1A1A1A,
     "bag",
     "2026-09-16",
     {"GET https://live.dodopayments.com/payments", "GET https://live.dodopayments.com/subscriptions",
      "GET https://live.dodopayments.com/refunds", "GET https://live.dodopayments.com/disputes"},
     "Gross amount charged to customers, before Dodo's fees, taxes and refunds.",
     "A live-mode key reads live payments. Set mode to test in Advanced to read test-mode instead."},
};

TEST(RevenueLedgerDescriptors, asTheManifestServesThem) {
    for (const DescriptorRow& row : expectedDescriptors) {
        SCOPED_TRACE(row.displayName);
        const ProviderDescriptor* d = ProviderManifest::descriptor(row.id);
        // The fatal form is needed because the pointer is dereferenced right after. It leaves the
        // whole test, so a provider missing from the manifest also keeps later rows from being
        // checked.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->displayName, row.displayName);
        EXPECT_EQ(d->unit, UsageUnit::usd);
        EXPECT_EQ(d->ledgerSide, LedgerSide::revenue);
        EXPECT_EQ(d->source, SourceKind::api);
        ASSERT_TRUE(d->credentialKind.isApiKey());
        // An absent field becomes an empty one, so the comparisons below fail with readable output
        // instead of dereferencing an empty optional.
        const CredentialField field = d->credentialKind.primaryField().value_or(CredentialField{});
        EXPECT_EQ(field.title, row.fieldTitle);
        EXPECT_EQ(field.placeholder, row.placeholder);
        EXPECT_EQ(field.help, row.help);
        // The presence check comes first, so a missing link fails the expectation without being
        // dereferenced.
        EXPECT_TRUE(field.obtainURL && field.obtainURL->starts_with("https://"));
        EXPECT_FALSE(field.optional);
        EXPECT_EQ(field.steps, row.steps);
        EXPECT_EQ(d->allowedHosts, row.allowedHosts);
        EXPECT_EQ(d->minimumRefreshInterval, 900);
        EXPECT_FALSE(d->reportsWindowAsRange);
        // No host comes from the account's settings here, which is why Dodo's test-mode host has
        // to stand in allowedHosts itself: the fetch test below reaches it through the mode
        // override.
        EXPECT_FALSE(d->hostFromOverrideKey.has_value());
        EXPECT_FALSE(d->credentialComplaint.has_value());
        EXPECT_EQ(d->accentHex, row.accentHex);
        EXPECT_EQ(d->symbolName, row.symbolName);
        EXPECT_EQ(d->docCheckedAt, row.docCheckedAt);
        test::expectSecureLinks(*d);
        test::expectEndpoints(*d, row.endpoints);
        EXPECT_EQ(d->caveat, row.caveat);
        test::expectOneStrategy(*d, row.strategyID, row.strategyName);
    }
}

class RevenueLedgersThroughTheFetcher : public test::FetcherTest {
protected:
    // The clock stands at noon UTC on 10 April 2026. Both canned payments are dated 10:00 UTC that
    // day, so they fall on the current day and count in today's figure.
    RevenueLedgersThroughTheFetcher()
        : FetcherTest(test::dateAt("2026-04-10T12:00:00Z"), "7B2C4D6E-8F10-4A2B-9C3D-5E6F7A8B9C0D", "Shop") {}
};

TEST_F(RevenueLedgersThroughTheFetcher, eachProviderOnce) {
    struct Row {
        ProviderID provider;
        std::map<std::string, std::string> overrides;
        const char* firstAddress;
        // Compared exactly. Both replies carry 1250 in cents, which gives 12.5, a value a double
        // holds without rounding.
        double today;
    };
    const Row rows[] = {
        {ProviderID::stripe, {}, "https://api.stripe.com/v1/balance_transactions?", 12.5},
        {ProviderID::dodoPayments, {{"mode", "test"}}, "https://test.dodopayments.com/payments?", 12.5},
    };
    // The created value 1775815200 is 2026-04-10T10:00:00Z in Unix seconds, and has_more is false
    // so that no further page is needed.
    http->always("https://api.stripe.com/v1/balance_transactions",
                 Reply::json(R"({"has_more":false,"data":[{"type":"charge","net":1250,"created":1775815200}]})"));
    // This shorter prefix also covers the ledger address above, so the two overlap. It gives
    // Stripe's other reads an empty page, which leaves the ledger as the only source of money.
    http->always("https://api.stripe.com/", Reply::json(R"({"has_more":false,"data":[]})"));
    http->always(
        "https://test.dodopayments.com/payments?created_at_gte",
        Reply::json(R"({"items":[{"payment_id":"p","total_amount":1250,"created_at":"2026-04-10T10:00:00Z"}]})"));
    // Answers the other Dodo reads with an empty list. The reply above is tied to an address that
    // goes on with created_at_gte, so a payments request built differently would find no payment.
    http->always("https://test.dodopayments.com/", Reply::json(R"({"items":[]})"));
    for (const Row& row : rows) {
        SCOPED_TRACE(rawValue(row.provider));
        AccountConfig config = account(row.provider);
        config.overrides = row.overrides;
        // The padding is deliberate: the Authorization check below expects the key without the
        // leading space and the newline.
        keychain->store(config.keychainReference(), " key-from-keychain\n");
        // Requests of earlier rows stay in the shared record, so this count is also the index of
        // the first request the coming fetch sends.
        const std::size_t before = http->requestCount();
        const FetchOutcome outcome = fetch(config);
        ASSERT_TRUE(outcome.isSuccess());
        EXPECT_EQ(outcome.snapshot->accountID, config.id);
        EXPECT_EQ(outcome.snapshot->providerID, row.provider);
        EXPECT_EQ(outcome.snapshot->used, row.today);
        // The window chosen by the user does not matter: always 30 days.
        EXPECT_EQ(outcome.snapshot->spendSummary->daily.size(), 30u);
        const auto requests = http->requests();
        EXPECT_TRUE(requests[before].url().starts_with(row.firstAddress)) << requests[before].url();
        // Covers the follow-up reads as well as the first, so a request that left out the key or
        // sent it untrimmed would be caught.
        for (std::size_t i = before; i < requests.size(); ++i) {
            EXPECT_EQ(requests[i].header("Authorization"), "Bearer key-from-keychain");
        }

        // Nothing stored: no request at all.
        keychain->store(config.keychainReference(), "   ");
        // Taken after the successful fetch, so the equality below shows that a key made only of
        // spaces is refused before anything is sent.
        const std::size_t sent = http->requestCount();
        const FetchOutcome blank = fetch(config);
        ASSERT_NE(blank.as<ProviderError>(), nullptr);
        EXPECT_TRUE(blank.as<ProviderError>()->isMissingCredentials());
        EXPECT_EQ(http->requestCount(), sent);
    }
}

} // namespace
} // namespace tw
