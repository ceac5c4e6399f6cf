// The Google Analytics, Umami and Plausible providers as the manifest serves them, each once through
// the fetcher with its two keychain items.
#include "Config/AccountConfig.hpp"
#include "Foundation/TimeZone.hpp"
#include "HostAPI/NullLogger.hpp"
#include "Providers/GoogleAnalytics/GoogleServiceAccount.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Providers/UsageFetcher.hpp"
#include "Support/DescriptorChecks.hpp"
#include "Support/FetcherTest.hpp"
#include "Support/InMemoryKeychain.hpp"
#include "Support/ProviderErrorPrinter.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"
#include "TallywickCoreTests/Providers/GoogleAnalytics/GoogleTesting.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::Reply;

// Checks three visitor-counting providers in two ways. The first test walks a table of expected
// values and compares each row with the descriptor the manifest returns, asserting in the loop
// whatever the providers have in common. The second uses a fixture that stores two credential
// texts per account, queues scripted replies and runs real fetches, then looks at the snapshot and
// at the last request sent. The three fetches share one scripted client and one keychain, so they
// depend on running in the order written and on each using up its own replies.
struct DescriptorRow {
    ProviderID id;
    const char* displayName;
    std::vector<std::string> fieldTitles;
    std::vector<std::string> placeholders;
    std::vector<std::string> allowedHosts;
    double minimumRefreshInterval;
    const char* strategyID;
    const char* strategyName;
    uint32_t accentHex;
    const char* symbolName;
    std::vector<std::string> endpoints;
    const char* caveat;
};

// Each row needs two field titles and two placeholders, because the loop reads indexes 0 and 1
// without checking the size. Hosts and endpoints are written out separately, so adding an endpoint
// on a new host means changing both lists, as with Google's token host and data host.
const DescriptorRow expectedDescriptors[] = {
    {ProviderID::googleAnalytics,
     "Google Analytics",
     {"Service account key (JSON)", "Property ID"},
     {"{\"type\": \"service_account\", \u2026}", "123456789"},
     {"analyticsdata.googleapis.com", "oauth2.googleapis.com"},
     900,
     "google-analytics.data-api",
     "Data API",
     0xE37400,
     "chart.bar.xaxis",
     {"POST https://oauth2.googleapis.com/token",
      "POST https://analyticsdata.googleapis.com/v1beta/properties/{id}:runReport"},
     "Active users are counted per day, so someone who comes back on three days counts three times across a longer "
     "window. Days follow the property's time zone."},
    {ProviderID::umami,
     "Umami",
     {"API key", "Website ID"},
     {"api_\u2026", "4f8e2c1a-7b3d-4e5f-9a6b-1c2d3e4f5a6b"},
     {"api.umami.is"},
     300,
     "umami.cloud",
     "Cloud API",
     0x14171A,
     "person.2.fill",
     {"GET https://api.umami.is/v1/websites/{websiteId}/pageviews",
      "GET https://api.umami.is/v1/websites/{websiteId}/stats"},
     "Daily visitors are Umami's sessions per day. Bounce rate and average visit are for the whole 30 days, since "
     "Umami's API does not split them by day. Umami Cloud only."},
    {ProviderID::plausible,
     "Plausible",
     {"Stats API key", "Site domain"},
     {"Paste the Stats API key", "example.com"},
     {"plausible.io"},
     900,
     "plausible.query",
     "Stats API v2",
     0x5850EC,
     "chart.bar.fill",
     {"POST https://plausible.io/api/v2/query"},
     "Visitors are counted per day, so someone who comes back on three days counts three times across a longer "
     "window."},
};

TEST(AnalyticsDescriptors, asTheManifestServesThem) {
    for (const DescriptorRow& row : expectedDescriptors) {
        // Adds the provider's name to each failure in this pass, since the assertions below are
        // the same lines for all rows.
        SCOPED_TRACE(row.displayName);
        const ProviderDescriptor* d = ProviderManifest::descriptor(row.id);
        // A fatal assertion, because d is dereferenced from here on. It ends the whole test, so
        // rows after a provider without a descriptor are not checked in that run.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->displayName, row.displayName);
        EXPECT_EQ(d->unit, UsageUnit::visitors);
        EXPECT_EQ(d->ledgerSide, LedgerSide::traffic);
        EXPECT_EQ(d->source, SourceKind::api);
        EXPECT_TRUE(d->credentialKind.isApiKeyPair());
        EXPECT_TRUE(d->credentialKind.bothRequired());
        const std::optional<CredentialField> primary = d->credentialKind.primaryField();
        const std::optional<CredentialField> secondary = d->credentialKind.secondaryField();
        // Both optionals must hold a field before the arrows and stars below may read them; this
        // also ends the test rather than only the row.
        ASSERT_TRUE(primary && secondary);
        EXPECT_EQ(primary->title, row.fieldTitles[0]);
        EXPECT_EQ(secondary->title, row.fieldTitles[1]);
        EXPECT_EQ(primary->placeholder, row.placeholders[0]);
        EXPECT_EQ(secondary->placeholder, row.placeholders[1]);
        // The braced list copies both fields, so one body covers what the table leaves out:
        // neither field may be optional, and each needs steps, help and a link.
        for (const CredentialField& field : {*primary, *secondary}) {
            EXPECT_FALSE(field.optional);
            EXPECT_FALSE(field.steps.empty());
            EXPECT_FALSE(field.help.empty());
            // The link is tested for presence first, so a missing one fails the expectation
            // instead of being dereferenced.
            EXPECT_TRUE(field.obtainURL && field.obtainURL->starts_with("https://"));
        }
        // Vector equality also compares order and length, so an extra host or a swapped pair
        // fails.
        EXPECT_EQ(d->allowedHosts, row.allowedHosts);
        EXPECT_EQ(d->minimumRefreshInterval, row.minimumRefreshInterval);
        EXPECT_FALSE(d->reportsWindowAsRange);
        EXPECT_FALSE(d->hostFromOverrideKey.has_value());
        EXPECT_FALSE(d->credentialComplaint.has_value());
        EXPECT_EQ(d->accentHex, row.accentHex);
        EXPECT_EQ(d->symbolName, row.symbolName);
        // One date serves all rows. If a single provider's documentation date moves, this value
        // has to become a column of the table.
        EXPECT_EQ(d->docCheckedAt, "2026-09-28");
        test::expectSecureLinks(*d);
        test::expectEndpoints(*d, row.endpoints);
        EXPECT_EQ(d->caveat, row.caveat);
        test::expectOneStrategy(*d, row.strategyID, row.strategyName);
    }
}

class AnalyticsThroughTheFetcher : public test::FetcherTest {
protected:
    // The clock is fixed at noon UTC on the same day that the scripted replies below give their
    // single data row, so the results do not depend on when the test runs.
    AnalyticsThroughTheFetcher()
        : FetcherTest(test::dateAt("2026-09-28T12:00:00Z"), "9D2E4F6A-1B3C-4D5E-8F7A-0B1C2D3E4F5A", "Site") {}

    // An account whose two keychain items hold these texts.
    AccountConfig account(ProviderID provider, std::string_view primary, std::string_view secondary) const {
        // The two-text overload hides the base class's account(provider), so the call has to be
        // qualified to compile.
        const AccountConfig config = FetcherTest::account(provider);
        // The two texts go under separate references derived from the same config and are stored
        // untrimmed, so stray blanks reach the code under test.
        keychain->store(config.keychainReference(), std::string(primary));
        keychain->store(config.secondaryKeychainReference(), std::string(secondary));
        return config;
    }
};

TEST_F(AnalyticsThroughTheFetcher, eachProviderReadsItsTwoItems) {
    // The property is given with its prefix and a line break. The URL expected below has
    // properties/42 once and no break, so both have to be handled before the request is built.
    const AccountConfig google =
        account(ProviderID::googleAnalytics, test::google::keyFile(test::google::examplePEM()), "properties/42\n");
    // A token kept for this account would let the fetch skip the token request, and the report
    // request would then receive the token reply queued first.
    GoogleServiceAccount::discardToken(google.id);
    // Replies are queued in the order the requests go out: the token exchange, then the report.
    // That is why lastRequest() below is the report call.
    http->enqueue(test::google::tokenReply("ya29.fetcher"))
        .enqueue(Reply::json(R"({"rows":[{"dimensionValues":[{"value":"20260928"}],"metricValues":[{"value":"9"}]}],)"
                             R"("metricHeaders":[{"name":"activeUsers"}]})"));
    const FetchOutcome ga = fetch(google);
    // The error text is read only when the outcome holds a ProviderError; otherwise an empty
    // message is streamed, so a different kind of failure does not dereference null.
    ASSERT_TRUE(ga.isSuccess()) << (ga.as<ProviderError>() ? ga.as<ProviderError>()->what() : "");
    EXPECT_EQ(ga.snapshot->used, 9);
    EXPECT_EQ(ga.snapshot->accountID, google.id);
    EXPECT_EQ(http->lastRequest().url(), "https://analyticsdata.googleapis.com/v1beta/properties/42:runReport");
    // The bearer value has to be the token from the first reply, which shows that the exchange
    // result was carried into the second request.
    EXPECT_EQ(http->lastRequest().header("Authorization"), "Bearer ya29.fetcher");
    // Drops the scripted token again so that it does not outlive this part of the test under the
    // same account ID.
    GoogleServiceAccount::discardToken(google.id);

    // The line break after the key and the blank before the website ID imitate careless pasting;
    // the header check below expects the key without its break.
    const AccountConfig umami = account(ProviderID::umami, "api_stored\n", " 4f8e2c1a-7b3d-4e5f-9a6b-1c2d3e4f5a6b");
    // The first reply carries the day's sessions, and y becomes the used value of 4. The second is
    // an empty object, so the fetch must succeed without any of its figures. A reply left unused
    // would go to the Plausible fetch that follows.
    http->enqueue(Reply::json(R"({"sessions":[{"x":"2026-09-28 00:00:00","y":4}]})")).enqueue(Reply::json("{}"));
    const FetchOutcome um = fetch(umami);
    ASSERT_TRUE(um.isSuccess());
    EXPECT_EQ(um.snapshot->used, 4);
    EXPECT_EQ(http->lastRequest().header("x-umami-api-key"), "api_stored");

    const AccountConfig plausible = account(ProviderID::plausible, "plausible-key", "example.com");
    // Five metrics come back for the day, and only the first, 6, is expected as the used value.
    http->enqueue(Reply::json(R"({"results":[{"dimensions":["2026-09-28"],"metrics":[6,0,0,0,0]}]})"));
    const FetchOutcome pl = fetch(plausible);
    ASSERT_TRUE(pl.isSuccess());
    EXPECT_EQ(pl.snapshot->used, 6);
    EXPECT_EQ(http->lastRequest().header("Authorization"), "Bearer plausible-key");

    // Without the second item the fetch stops before any request.
    keychain->store(plausible.secondaryKeychainReference(), "");
    // The client has already served the earlier fetches, so its count is not zero here. Taking it
    // just before the call lets the last check show that nothing was added.
    const std::size_t sent = http->requestCount();
    const FetchOutcome missing = fetch(plausible);
    ASSERT_NE(missing.as<ProviderError>(), nullptr);
    // An empty second item has to be reported as something the user can put right, not merely as a
    // failed fetch.
    EXPECT_TRUE(missing.as<ProviderError>()->needsUserAction());
    EXPECT_EQ(http->requestCount(), sent);
}

} // namespace
} // namespace tw
