// The daily cost providers as the manifest serves them, and their credential kinds through the fetcher.
#include "Config/AccountConfig.hpp"
#include "Foundation/TimeZone.hpp"
#include "HostAPI/NullLogger.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Providers/UsageFetcher.hpp"
#include "Support/DescriptorChecks.hpp"
#include "Support/FetcherTest.hpp"
#include "Support/InMemoryKeychain.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::Reply;

// Compares six providers' descriptors, as the manifest returns them, with a table of expected
// values, then runs accounts through the fetcher with an in-memory keychain and scripted replies.
// In the second part a secret is stored under the account's reference, replies are queued where
// requests are expected, and the fetch is judged by its outcome and by what reached the HTTP
// client. Replies must be queued before the fetch that uses them. Within one fetcher test, later
// steps build on the keychain items and request count that earlier steps left.
struct DescriptorRow {
    ProviderID id;
    const char* displayName;
    UsageUnit unit;
    // Drives several checks at once: which kind is expected, whether both values are required, and
    // whether a second title is read.
    bool keyPair;
    // The primary title comes first, the secondary second. A row with keyPair set needs two
    // entries, because the test indexes the second without checking the size.
    std::vector<std::string> fieldTitles;
    // Compared as a whole vector, so order counts as well as content, as in the Datadog row with
    // its two hosts.
    std::vector<std::string> allowedHosts;
    double minimumRefreshInterval;
    bool reportsWindowAsRange;
    const char* strategyID;
    const char* strategyName;
    uint32_t accentHex;
    const char* symbolName;
    const char* docCheckedAt;
    // Each entry has the form EndpointDoc::display() gives: method, one space, then the URL with
    // its placeholders unfilled.
    std::vector<std::string> endpoints;
    // Only a prefix, so a caveat may go on after it. The Datadog text ends in a space because more
    // follows, and the end of that caveat is checked after the loop.
    const char* caveatStart;
};

// What each descriptor holds, as the account sheets and the catalogue read it.
const DescriptorRow expectedDescriptors[] = {
    {ProviderID::render,
     "Render",
     UsageUnit::requests,
     false,
     {"API key"},
     {"api.render.com"},
     900,
     true,
     "render.bandwidth",
     "Bandwidth",
     0x46E3B7,
     "arrow.up.arrow.down.circle",
     "2026-09-18",
     {"GET https://api.render.com/v1/services", "GET https://api.render.com/v1/metrics/bandwidth"},
     "Outbound bandwidth in gigabytes, rounded to two places. Instance hours are a flat plan cost and are not "
     "reported here. At most 25 services."},
    {ProviderID::runpod,
     "RunPod",
     UsageUnit::usd,
     false,
     {"API key"},
     {"rest.runpod.io"},
     900,
     false,
     "runpod.billing",
     "Billing API",
     0x673AB7,
     "cpu.fill",
     "2026-09-16",
     {"GET https://rest.runpod.io/v1/billing/pods", "GET https://rest.runpod.io/v1/billing/endpoints",
      "GET https://rest.runpod.io/v1/billing/networkvolumes"},
     "Reports spend, not the credit balance. Pods, endpoints and volumes are summed."},
    {ProviderID::scaleway,
     "Scaleway",
     UsageUnit::usd,
     true,
     {"Secret key", "Organization ID"},
     {"api.scaleway.com"},
     1800,
     false,
     "scaleway.consumptions",
     "Consumption",
     0x4F0599,
     "server.rack",
     "2026-09-18",
     {"GET https://api.scaleway.com/billing/v2beta1/consumptions"},
     "The open billing period, in the currency Scaleway bills the account in, which for most accounts is euros "
     "rather than dollars. Nothing is converted."},
    {ProviderID::upstash,
     "Upstash",
     UsageUnit::usd,
     true,
     {"Management API key", "Account email"},
     {"api.upstash.com"},
     900,
     false,
     "upstash.daily-billing",
     "Daily billing",
     0x00E9A3,
     "cylinder.split.1x2",
     "2026-09-18",
     {"GET https://api.upstash.com/v2/redis/databases", "GET https://api.upstash.com/v2/redis/stats/{id}"},
     "Redis databases only. Vector, Search and QStash are billed separately and are not included here. At most "
     "10 databases are read on a refresh."},
    {ProviderID::clickhouseCloud,
     "ClickHouse Cloud",
     UsageUnit::credits,
     true,
     {"Key ID", "Key secret"},
     {"api.clickhouse.cloud"},
     1800,
     true,
     "clickhouse-cloud.usage-cost",
     "Usage cost",
     0xFAFF69,
     "tablecells",
     "2026-09-18",
     {"GET https://api.clickhouse.cloud/v1/organizations",
      "GET https://api.clickhouse.cloud/v1/organizations/{id}/usageCost"},
     "ClickHouse Credits, not dollars: a CHC converts at the rate in your contract. The API caps a query at 31 "
     "days, so a longer window is clamped to that."},
    {ProviderID::datadog,
     "Datadog",
     UsageUnit::usd,
     true,
     {"API key", "Application key"},
     {"datadoghq.com", "datadoghq.eu"},
     1800,
     false,
     "datadog.estimated-cost",
     "Estimated cost",
     0x632CA6,
     "chart.dot.scatter",
     "2026-09-18",
     {"GET https://api.datadoghq.com/api/v2/usage/estimated_cost"},
     "Parent level organizations only, and Datadog notes the figure lags by up to 72 hours. "},
};

TEST(DailyCostDescriptors, asTheManifestServesThem) {
    for (const DescriptorRow& row : expectedDescriptors) {
        SCOPED_TRACE(row.displayName);
        const ProviderDescriptor* d = ProviderManifest::descriptor(row.id);
        // The lines below dereference this pointer, so a missing descriptor has to stop the test
        // here. That also leaves the remaining rows unchecked.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->displayName, row.displayName);
        EXPECT_EQ(d->unit, row.unit);
        // Side and source are the same for all six providers, so they are written here and have no
        // column in the table.
        EXPECT_EQ(d->ledgerSide, LedgerSide::cost);
        EXPECT_EQ(d->source, SourceKind::api);
        EXPECT_EQ(d->credentialKind.isApiKeyPair(), row.keyPair);
        // Together with the line above, this rules out every other kind: a row that is not a pair
        // must be a plain key, not a local probe or a browser sign-in.
        EXPECT_EQ(d->credentialKind.isApiKey(), !row.keyPair);
        // A pair here must need both values, and a single key must answer false.
        EXPECT_EQ(d->credentialKind.bothRequired(), row.keyPair);
        EXPECT_EQ(d->credentialKind.primaryField()->title, row.fieldTitles[0]);
        EXPECT_FALSE(d->credentialKind.primaryField()->optional);
        EXPECT_FALSE(d->credentialKind.primaryField()->steps.empty());
        // A single-key row has one title and its kind has no secondary field, so both reads inside
        // would be invalid without this check.
        if (row.keyPair) {
            EXPECT_EQ(d->credentialKind.secondaryField()->title, row.fieldTitles[1]);
            EXPECT_FALSE(d->credentialKind.secondaryField()->optional);
        }
        EXPECT_EQ(d->allowedHosts, row.allowedHosts);
        EXPECT_EQ(d->minimumRefreshInterval, row.minimumRefreshInterval);
        EXPECT_EQ(d->reportsWindowAsRange, row.reportsWindowAsRange);
        EXPECT_FALSE(d->hostFromOverrideKey.has_value());
        EXPECT_FALSE(d->credentialComplaint.has_value());
        EXPECT_EQ(d->accentHex, row.accentHex);
        EXPECT_EQ(d->symbolName, row.symbolName);
        EXPECT_EQ(d->docCheckedAt, row.docCheckedAt);
        test::expectSecureLinks(*d);
        test::expectEndpoints(*d, row.endpoints);
        // Stops before the dereference below if the descriptor has no caveat.
        ASSERT_TRUE(d->caveat.has_value());
        // A failed prefix check would print only false, so the actual caveat is added to the
        // message.
        EXPECT_TRUE(d->caveat->starts_with(row.caveatStart)) << *d->caveat;
        test::expectOneStrategy(*d, row.strategyID, row.strategyName);
    }
    // The Datadog caveat names the default site last.
    EXPECT_TRUE(ProviderManifest::descriptor(ProviderID::datadog)->caveat->ends_with("datadoghq.com"));
}

// Both credential kinds through the fetcher: secrets come from the account's keychain items.
class DailyCostThroughTheFetcher : public test::FetcherTest {
protected:
    // The date given to the base is noon UTC on the day of the cost entries that oneKey scripts,
    // which puts those entries four hours in the past.
    DailyCostThroughTheFetcher()
        : FetcherTest(test::dateAt("2026-09-18T12:00:00Z"), "5C1E8B2A-3D4F-4A6B-9C8D-7E6F5A4B3C2D", "Team") {}
};

TEST_F(DailyCostThroughTheFetcher, oneKey) {
    const AccountConfig config = account(ProviderID::runpod);
    // The space and newline around the key are deliberate: the header checked below must hold the
    // key without them.
    keychain->store(config.keychainReference(), " rp_stored\n");
    // One reply for each of RunPod's three billing lists: pods, endpoints and volumes. Each
    // carries 1.5, so the summed spend is 4.5; a list that was skipped or counted twice would
    // change the total.
    for (int list = 0; list < 3; ++list) {
        http->enqueue(Reply::json(R"([{"amount":1.5,"time":"2026-09-18T08:00:00Z"}])"));
    }
    const FetchOutcome outcome = fetch(config);
    ASSERT_TRUE(outcome.isSuccess());
    EXPECT_EQ(outcome.snapshot->used, 4.5);
    EXPECT_EQ(outcome.snapshot->accountID, config.id);
    EXPECT_EQ(http->lastRequest().header("Authorization"), "Bearer rp_stored");

    // A blank stored key sends nothing.
    keychain->store(config.keychainReference(), " \n ");
    // The blank value has replaced the first key under the same reference. Nothing is left of it
    // once trimmed, so the fetch must report missing credentials with RunPod's own hint.
    const FetchOutcome blank = fetch(config);
    ASSERT_NE(blank.as<ProviderError>(), nullptr);
    EXPECT_EQ(*blank.as<ProviderError>(), ProviderError::missingCredentials("RunPod", "Paste a RunPod API key."));
    // Still the three requests of the first fetch, which shows that the blank key was refused
    // before anything was sent.
    EXPECT_EQ(http->requestCount(), 3u);
}

TEST_F(DailyCostThroughTheFetcher, keyPairs) {
    struct Row {
        ProviderID provider;
        // Compared in full as part of the error, so a change to a provider's wording has to be
        // made here too.
        const char* secondHint;
    };
    const Row rows[] = {
        {ProviderID::scaleway, "Add the Organization ID. Scaleway's consumption endpoint requires it."},
        {ProviderID::upstash, "Add the email you sign in to Upstash with. The Management API takes both."},
        {ProviderID::clickhouseCloud, "Add the key secret that goes with this key ID."},
        {ProviderID::datadog, "Add an application key. Datadog's cost API needs both keys."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(rawValue(row.provider));
        const AccountConfig config = account(row.provider);
        // Only the primary item is stored. The secondary stays absent, so the error must be about
        // the second value.
        keychain->store(config.keychainReference(), "first-value");
        const FetchOutcome outcome = fetch(config);
        ASSERT_NE(outcome.as<ProviderError>(), nullptr);
        EXPECT_EQ(
            *outcome.as<ProviderError>(),
            ProviderError::missingCredentials(ProviderManifest::descriptor(row.provider)->displayName, row.secondHint));
    }
    // Counted after all four providers: each one notices the missing value before it sends a
    // request.
    EXPECT_EQ(http->requestCount(), 0u);

    // With both values stored, the second reaches the request.
    const AccountConfig config = account(ProviderID::datadog);
    // Only the second value is added. The first is still in the keychain from the Datadog row of
    // the loop, which is why the request below carries "first-value".
    keychain->store(config.secondaryKeychainReference(), "app-value\n");
    http->enqueue(Reply::json(R"({"data":[{"attributes":{"total_cost":12,"org_name":"Acme"}}]})"));
    const FetchOutcome outcome = fetch(config);
    ASSERT_TRUE(outcome.isSuccess());
    EXPECT_EQ(outcome.snapshot->used, 12);
    EXPECT_EQ(http->lastRequest().header("DD-API-KEY"), "first-value");
    // The newline stored after the value is gone, so the second secret is trimmed like the first.
    EXPECT_EQ(http->lastRequest().header("DD-APPLICATION-KEY"), "app-value");
}

} // namespace
} // namespace tw
