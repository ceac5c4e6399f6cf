// The five revenue providers that read transaction lists and metrics, as the manifest serves them,
// and one fetch of each through the fetcher with the account's keychain item.
#include "Config/AccountConfig.hpp"
#include "Foundation/TimeZone.hpp"
#include "HostAPI/NullLogger.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Providers/UsageFetcher.hpp"
#include "Support/DescriptorChecks.hpp"
#include "Support/FetcherTest.hpp"
#include "Support/InMemoryKeychain.hpp"
#include "Support/ProviderErrorPrinter.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::Reply;

// Checks five revenue providers from two sides: the fixed descriptor each one has in the manifest,
// and one fetch through the shared fetcher with a stored key. The first test looks up each
// expected row by its id and compares it field by field, so a change to a provider's texts, hosts
// or colours has to be made in this table as well. The second test stores a key, queues one canned
// reply and checks the resulting amount and the request sent, then repeats the fetch with a blank
// key. Keychain and HTTP are test doubles that the loop shares between providers, so request
// counts are compared with a count taken just before.
struct DescriptorRow {
    ProviderID id;
    const char* displayName;
    const char* fieldTitle;
    const char* placeholder;
    // Compared as exact text, line breaks included: the Square and Whop texts contain them in the
    // middle of sentences.
    const char* help;
    // Order matters, as the vectors are compared element by element. The same holds for the
    // allowed hosts.
    std::vector<std::string> steps;
    std::vector<std::string> allowedHosts;
    // Each entry is the method, a space and the full URL. Paddle allows two hosts but lists an
    // endpoint only on the live one.
    std::vector<std::string> endpoints;
    // True for Paddle, Square and Whop, whose sample replies below list dated payments; false for
    // Polar and Lemon Squeezy, whose samples give ready-made revenue figures.
    bool reportsWindowAsRange;
    const char* strategyID;
    const char* strategyName;
    uint32_t accentHex;
    const char* symbolName;
    const char* docCheckedAt;
    // Says what the amount includes, which differs by provider: Paddle and Whop report what is
    // left after their fees, while Polar and Square do not deduct theirs.
    const char* caveat;
};

// The values are matched to the struct's fields by position. Many neighbouring fields are plain
// strings, so swapping two of them, here or in the struct, still compiles and shows up only as a
// failed comparison. The order of the rows doesn't matter, since each is looked up by its id.
const DescriptorRow expectedDescriptors[] = {
    {ProviderID::paddle,
     "Paddle",
     "API key",
     "pdl_live_…",
     "Paddle, Developer tools, Authentication. A read key is enough. Set mode to sandbox in Advanced to read the "
     "sandbox account.",
     {"In Paddle, open Developer Tools, Authentication, then the API keys tab.", "Click New API key and enter a name.",
      "Under permissions, grant only transactions read access (transactions.list and transactions.read).",
      "Set an expiry, click Save and copy the pdl_live_… key."},
     {"api.paddle.com", "sandbox-api.paddle.com"},
     {"GET https://api.paddle.com/transactions"},
     true,
     "paddle.transactions",
     "Transactions",
     0xFFD230,
     "arrow.down.circle",
     "2026-09-18",
     "Earnings, so after Paddle's fee and the tax it remits as merchant of record. Reported in each transaction's "
     "own currency."},
    {ProviderID::polar,
     "Polar",
     "Organization access token",
     "polar_oat_…",
     "Create a token with the metrics:read scope. Tallywick never writes to Polar.",
     {"In the Polar dashboard, open your organization's Settings.", "In the Developers section, click New Token.",
      "Name it, set an expiration and select only the metrics:read scope.",
      "Create the token and copy the polar_oat_… value."},
     {"api.polar.sh"},
     {"GET https://api.polar.sh/v1/metrics/"},
     false,
     "polar.metrics",
     "Metrics",
     0x0060DF,
     "chart.line.uptrend.xyaxis",
     "2026-09-16",
     "Gross revenue as Polar reports it. Polar's own fees are not deducted."},
    {ProviderID::lemonSqueezy,
     "Lemon Squeezy",
     "API key",
     "Paste the Lemon Squeezy key",
     "Settings, API in the Lemon Squeezy dashboard. Read access is enough.",
     {"Open Settings, then API in Lemon Squeezy.", "Create a new API key and give it a name.",
      "Copy the key now. Keys are valid for one year."},
     {"api.lemonsqueezy.com"},
     {"GET https://api.lemonsqueezy.com/v1/stores"},
     false,
     "lemon-squeezy.stores",
     "Stores",
     0xFFC233,
     "cart",
     "2026-09-17",
     "Always a 30 day window, which is all the API offers, and always in US dollars even when the store displays "
     "another currency."},
    {ProviderID::square,
     "Square",
     "Access token",
     "EAAA…",
     "Square Developer dashboard, your application, Production access\ntoken. The token needs the PAYMENTS_READ "
     "permission and nothing\nelse: Tallywick never writes to Square.",
     {"Open the Square Developer Console and select your application.",
      "In the left sidebar choose Credentials, then switch the toggle at the top to Production.",
      "Under Production Access token, click Show and copy the token."},
     {"connect.squareup.com"},
     {"GET https://connect.squareup.com/v2/payments"},
     true,
     "square.payments",
     "Payments",
     0x006AFF,
     "square.grid.2x2.fill",
     "2026-09-18",
     "Completed payments only, totalled in the currency each was taken in. Square's processing fee is not deducted: "
     "it is reported per payment and not always final."},
    {ProviderID::whop,
     "Whop",
     "API key",
     "Paste the Whop API key",
     "Whop dashboard, Developer, API keys. The key needs\npayment:basic:read, which is the permission the payments "
     "list\nis gated on.",
     {"In the Whop dashboard, select your business and open Developer.",
      "In the API keys section, click Create and name the key.",
      "Give it a custom permission set with payment:basic:read rather than the Admin role.", "Copy the key."},
     {"api.whop.com"},
     {"GET https://api.whop.com/api/v1/payments"},
     true,
     "whop.payments",
     "Payments",
     0xFF6243,
     "bag.badge.plus",
     "2026-09-18",
     "After Whop's fees, which is what reaches the balance. A payment that has not been collected yet is not "
     "counted, however it is labelled."},
};

// The ASSERTs in the loop end the whole test, so providers after the failing one are not checked.
// The EXPECTs report a difference and go on.
TEST(TransactionListDescriptors, asTheManifestServesThem) {
    for (const DescriptorRow& row : expectedDescriptors) {
        SCOPED_TRACE(row.displayName);
        const ProviderDescriptor* d = ProviderManifest::descriptor(row.id);
        // The following lines dereference the pointer, so a provider missing from the manifest has
        // to stop here.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->displayName, row.displayName);
        // The next three checks are the same for the five providers and so have no column in the
        // table: amounts in US dollars as the unit, the revenue side of the ledger, and an API as
        // the source.
        EXPECT_EQ(d->unit, UsageUnit::usd);
        EXPECT_EQ(d->ledgerSide, LedgerSide::revenue);
        EXPECT_EQ(d->source, SourceKind::api);
        // Must hold before the next line, which dereferences the primary field of the key.
        ASSERT_TRUE(d->credentialKind.isApiKey());
        const CredentialField field = *d->credentialKind.primaryField();
        EXPECT_EQ(field.title, row.fieldTitle);
        EXPECT_EQ(field.placeholder, row.placeholder);
        EXPECT_EQ(field.help, row.help);
        EXPECT_EQ(field.steps, row.steps);
        EXPECT_FALSE(field.optional);
        // The presence test comes first so that a missing link fails the check instead of being
        // dereferenced. Only the scheme is compared, not the address.
        EXPECT_TRUE(field.obtainURL && field.obtainURL->starts_with("https://"));
        EXPECT_EQ(d->allowedHosts, row.allowedHosts);
        test::expectEndpoints(*d, row.endpoints);
        EXPECT_EQ(d->minimumRefreshInterval, 900);
        EXPECT_EQ(d->reportsWindowAsRange, row.reportsWindowAsRange);
        // None of the five takes its host from an account setting or has its own complaint about a
        // key's form. A provider that gains either needs a column in the table.
        EXPECT_FALSE(d->hostFromOverrideKey.has_value());
        EXPECT_FALSE(d->credentialComplaint.has_value());
        EXPECT_EQ(d->accentHex, row.accentHex);
        EXPECT_EQ(d->symbolName, row.symbolName);
        EXPECT_EQ(d->docCheckedAt, row.docCheckedAt);
        test::expectSecureLinks(*d);
        EXPECT_EQ(d->caveat, row.caveat);
        test::expectOneStrategy(*d, row.strategyID, row.strategyName);
    }
    // The placeholders are a key's fixed start and an ellipsis, of the lengths the account sheet expects.
    EXPECT_EQ(ProviderManifest::descriptor(ProviderID::paddle)->credentialKind.primaryField()->placeholder.size(), 12u);
    // size() counts bytes, not visible characters, and the ellipsis takes three in UTF-8. The
    // Polar placeholder is 10 plain characters and the ellipsis, so 10 + 3 = 13; Paddle's is 9 + 3
    // = 12. Three typed full stops would give the same sizes, but the comparison in the loop would
    // catch them.
    EXPECT_EQ(ProviderManifest::descriptor(ProviderID::polar)->credentialKind.primaryField()->placeholder.size(), 13u);
    EXPECT_EQ(ProviderManifest::descriptor(ProviderID::paddle)->credentialKind.primaryField()->steps[3].size(), 56u)
        << "54 characters, the ellipsis being three bytes";
}

// Adds only a fixed time and account values to the shared fetcher fixture, which supplies the
// keychain, the HTTP double and the fetch helper.
class TransactionListsThroughTheFetcher : public test::FetcherTest {
protected:
    // The clock stands at noon UTC and the dated sample payments are from 09:00 the same day, so
    // they lie in the past and inside the current window.
    TransactionListsThroughTheFetcher()
        : FetcherTest(test::dateAt("2026-09-18T12:00:00Z"), "5C1E8B2A-3D4F-4A6B-9C8D-7E6F5A4B3C2D", "Shop") {}
};

// One loop covers the good key and the blank key for each provider, so both go through the same
// account and the same keychain entry.
TEST_F(TransactionListsThroughTheFetcher, eachReadsItsStoredKeyAndABlankKeySendsNothing) {
    struct Row {
        ProviderID provider;
        const char* body;
        double used;
        // Part of the expected error: together with the display name it must match what the
        // provider reports when no key is usable.
        const char* hint;
    };
    // The five bodies stand for the same 12.5 in different forms. Paddle sends cents as text,
    // Polar, Lemon Squeezy and Square send cents as a number, and Whop sends whole currency units
    // with decimals. Dividing Whop's figure by 100 as well would give 0.125.
    const Row rows[] = {
        {ProviderID::paddle,
         R"({"data":[{"id":"t","billed_at":"2026-09-18T09:00:00Z","details":{"totals":{"earnings":"1250"}}}]})", 12.5,
         "Paste a Paddle API key."},
        {ProviderID::polar, R"({"periods":[{"timestamp":"2026-09-18T00:00:00Z","revenue":1250}]})", 12.5,
         "Paste a Polar organization access token."},
        {ProviderID::lemonSqueezy, R"({"data":[{"attributes":{"thirty_day_revenue":1250}}]})", 12.5,
         "Paste a Lemon Squeezy API key."},
        {ProviderID::square,
         R"({"payments":[{"status":"COMPLETED","created_at":"2026-09-18T09:00:00Z","total_money":{"amount":1250}}]})",
         12.5, "Paste a Square production access token."},
        {ProviderID::whop, R"({"data":[{"paid_at":"2026-09-18T09:00:00Z","amount_after_fees":12.5}]})", 12.5,
         "Paste a Whop API key with payment read access."},
    };
    for (const Row& row : rows) {
        const std::string name = ProviderManifest::descriptor(row.provider)->displayName;
        SCOPED_TRACE(name);
        const AccountConfig config = account(row.provider);

        // The space in front and the line break behind imitate a pasted key. They must be gone
        // before the key goes into the header, which is checked below.
        keychain->store(config.keychainReference(), " stored-key\n");
        // Only one reply is queued, enough for a list that ends on its first page.
        http->enqueue(Reply::json(row.body));
        // The HTTP double keeps counting across providers, so the count is taken just before the
        // fetch and the checks look at the difference.
        const std::size_t before = http->requestCount();
        const FetchOutcome outcome = fetch(config);
        // Stops before the snapshot is dereferenced, which a failed fetch would not have.
        ASSERT_TRUE(outcome.isSuccess());
        // 12.5 has an exact binary form, so a plain comparison of doubles is enough here.
        EXPECT_EQ(outcome.snapshot->used, row.used);
        EXPECT_EQ(outcome.snapshot->providerID, row.provider);
        EXPECT_EQ(outcome.snapshot->accountID, config.id);
        // Exactly one request: the provider asked for no second page and called no other endpoint.
        EXPECT_EQ(http->requestCount(), before + 1);
        EXPECT_EQ(http->lastRequest().header("Authorization"), "Bearer stored-key");

        // Replaces the key under the same reference with one that is empty after trimming. An
        // entry exists, so this tests the content of the key, not a missing entry.
        keychain->store(config.keychainReference(), " \n ");
        const FetchOutcome blank = fetch(config);
        // The pointer is null when the outcome holds something other than a ProviderError,
        // including a success, and the next line dereferences it.
        ASSERT_NE(blank.as<ProviderError>(), nullptr);
        EXPECT_EQ(*blank.as<ProviderError>(), ProviderError::missingCredentials(name, row.hint));
        // Still one more than before the first fetch, so the blank key was turned down before any
        // request was made. No reply was queued for this second fetch.
        EXPECT_EQ(http->requestCount(), before + 1) << "a blank key sends nothing";
    }
}

} // namespace
} // namespace tw
