// The count providers as the manifest serves them, and one fetch of each through the fetcher with
// the keys in the keychain.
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

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::Reply;

struct DescriptorRow {
    ProviderID id;
    const char* displayName;
    UsageUnit unit;
    std::vector<std::string> fieldTitles;
    std::vector<std::string> placeholders;
    const char* help;
    std::vector<std::string> allowedHosts;
    bool reportsWindowAsRange;
    const char* strategyID;
    const char* strategyName;
    uint32_t accentHex;
    const char* symbolName;
    std::vector<std::string> endpoints;
    const char* caveat;
};

// What each descriptor holds, as the account sheets and the catalogue read it.
const DescriptorRow expectedDescriptors[] = {
    {ProviderID::elasticEmail,
     "Elastic Email",
     UsageUnit::requests,
     {"API key"},
     {"Paste the Elastic Email API key"},
     "Elastic Email, Settings, Manage API. The key needs the\nViewReports access level, which is the one the "
     "statistics\nendpoint is gated on.",
     {"api.elasticemail.com"},
     true,
     "elastic-email.statistics",
     "Statistics",
     0x2D8CFF,
     "envelope.arrow.triangle.branch",
     {"GET https://api.elasticemail.com/v4/statistics"},
     "Totals for the window, with no day by day breakdown: the endpoint answers for a range rather than per day, so "
     "there is no chart."},
    {ProviderID::kit,
     "Kit",
     UsageUnit::contacts,
     {"API key"},
     {"Paste the Kit API key"},
     "Kit, Settings, Developer, API keys. The V4 key goes in the\nX-Kit-Api-Key header; a V3 secret is a different "
     "value and is\nrefused.",
     {"api.kit.com"},
     true,
     "kit.growth-stats",
     "Growth stats",
     0xFB6970,
     "person.crop.circle.badge.plus",
     {"GET https://api.kit.com/v4/account/growth_stats"},
     "Kit reports these in the account's sending time zone, not UTC, so a day near a boundary can differ from the "
     "dashboard by a few hours."},
    {ProviderID::mailchimp,
     "Mailchimp",
     UsageUnit::contacts,
     {"API key"},
     {"…-us14"},
     "Mailchimp, Account, Extras, API keys. Paste the whole key\nincluding the dash and the data centre at the end: "
     "that suffix\nis what says which server the account lives on.",
     {"api.mailchimp.com"},
     false,
     "mailchimp.audience-size",
     "Audience size",
     0xFFE01B,
     "person.2.fill",
     {"GET https://us14.api.mailchimp.com/3.0/"},
     "Contacts across every audience, which is what Mailchimp bills on. It publishes no plan allowance here, so this "
     "is a count rather than a percentage."},
    {ProviderID::postmark,
     "Postmark",
     UsageUnit::requests,
     {"Server API token"},
     {"Paste the server token"},
     "Postmark, pick the server, API Tokens tab.\nThe server token, not the account token: the account token\nmanages "
     "servers and is refused by the stats API.",
     {"api.postmarkapp.com"},
     true,
     "postmark.sent-counts",
     "Sent counts",
     0xFFDE00,
     "envelope.badge",
     {"GET https://api.postmarkapp.com/stats/outbound/sends"},
     "One server, the one the token belongs to. Postmark publishes no plan allowance through the API, so this is a "
     "count rather than a percentage."},
    {ProviderID::sendgrid,
     "SendGrid",
     UsageUnit::requests,
     {"API key"},
     {"SG.…"},
     "SendGrid, Settings, API Keys. A restricted key works as long as\nStats has read access. A full access key is "
     "not needed.",
     {"sendgrid.com"},
     true,
     "sendgrid.global-stats",
     "Global stats",
     0x1A82E2,
     "paperplane.fill",
     {"GET https://api.sendgrid.com/v3/stats"},
     "Emails submitted, which is what SendGrid bills. It publishes no plan allowance here, so this is a count rather "
     "than a percentage."},
    {ProviderID::algolia,
     "Algolia",
     UsageUnit::requests,
     {"API key", "Application ID"},
     {"Paste the Algolia API key", "Paste the Application ID"},
     "Dashboard, Settings, API Keys: the Usage API key, or a key\nwith the usage ACL. Usage data needs a Premium or "
     "Enterprise plan.",
     {"usage.algolia.com"},
     true,
     "algolia.search-requests",
     "Usage API",
     0x003DFF,
     "magnifyingglass.circle",
     {"GET https://usage.algolia.com/1/usage/{statistics}"},
     "Billed search requests, which is total_search_requests less the Query Suggestions share. Algolia publishes no "
     "plan allowance here, so this is a count."},
};

TEST(CountDescriptors, asTheManifestServesThem) {
    for (const DescriptorRow& row : expectedDescriptors) {
        SCOPED_TRACE(row.displayName);
        const ProviderDescriptor* d = ProviderManifest::descriptor(row.id);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->displayName, row.displayName);
        EXPECT_EQ(d->unit, row.unit);
        EXPECT_EQ(d->ledgerSide, LedgerSide::cost);
        EXPECT_EQ(d->source, SourceKind::api);
        const bool keyPair = row.fieldTitles.size() == 2;
        EXPECT_EQ(d->credentialKind.isApiKeyPair(), keyPair);
        EXPECT_EQ(d->credentialKind.isApiKey(), !keyPair);
        EXPECT_EQ(d->credentialKind.bothRequired(), keyPair);
        const std::optional<CredentialField> primary = d->credentialKind.primaryField();
        ASSERT_TRUE(primary.has_value());
        EXPECT_EQ(primary->title, row.fieldTitles[0]);
        EXPECT_EQ(primary->placeholder, row.placeholders[0]);
        EXPECT_EQ(primary->help, row.help);
        EXPECT_FALSE(primary->optional);
        EXPECT_TRUE(primary->obtainURL && primary->obtainURL->starts_with("https://"));
        EXPECT_FALSE(primary->steps.empty());
        if (keyPair) {
            const std::optional<CredentialField> secondary = d->credentialKind.secondaryField();
            ASSERT_TRUE(secondary.has_value());
            EXPECT_EQ(secondary->title, row.fieldTitles[1]);
            EXPECT_EQ(secondary->placeholder, row.placeholders[1]);
            EXPECT_FALSE(secondary->optional);
        }
        EXPECT_EQ(d->allowedHosts, row.allowedHosts);
        EXPECT_EQ(d->minimumRefreshInterval, 900);
        EXPECT_EQ(d->reportsWindowAsRange, row.reportsWindowAsRange);
        EXPECT_FALSE(d->hostFromOverrideKey.has_value());
        EXPECT_FALSE(d->credentialComplaint.has_value());
        EXPECT_EQ(d->accentHex, row.accentHex);
        EXPECT_EQ(d->symbolName, row.symbolName);
        EXPECT_EQ(d->docCheckedAt, "2026-09-18");
        test::expectSecureLinks(*d);
        test::expectEndpoints(*d, row.endpoints);
        EXPECT_EQ(d->caveat, row.caveat);
        test::expectOneStrategy(*d, row.strategyID, row.strategyName);
    }
}

// Through the fetcher: the stored keys, trimmed, reach the request, and the window is the chosen
// number of days ending today even when the spend window names a fixed range.
class CountsThroughTheFetcher : public test::FetcherTest {
protected:
    CountsThroughTheFetcher()
        : FetcherTest(test::dateAt("2026-09-18T12:00:00Z"), "5C1E8B2A-3D4F-4A6B-9C8D-7E6F5A4B3C2D", "Team") {
        spendRange = fixedRange;
    }

    // A fixed range in the past, which none of these providers consults.
    DateInterval fixedRange{test::dateAt("2026-01-01T00:00:00Z"), test::dateAt("2026-01-31T23:59:59Z")};
};

TEST_F(CountsThroughTheFetcher, eachProviderOnce) {
    struct Row {
        ProviderID provider;
        const char* storedKey;
        const char* storedSecond;
        std::map<std::string, std::string> overrides;
        const char* body;
        const char* address;
        std::optional<URLQueryItem> windowStart;
        std::pair<std::string, std::string> keyHeader;
        double used;
        const char* blankHint;
    };
    const Row rows[] = {
        {ProviderID::elasticEmail,
         " ee-stored\n",
         nullptr,
         {},
         R"({"EmailTotal":9})",
         "https://api.elasticemail.com/v4/statistics",
         URLQueryItem{"from", "2026-09-12T00:00:00"},
         {"X-ElasticEmail-ApiKey", "ee-stored"},
         9,
         "Paste an Elastic Email API key."},
        {ProviderID::kit,
         " kit-stored\n",
         nullptr,
         {},
         R"({"stats":{"subscribers":9}})",
         "https://api.kit.com/v4/account/growth_stats",
         URLQueryItem{"starting", "2026-09-12"},
         {"X-Kit-Api-Key", "kit-stored"},
         9,
         "Paste a Kit V4 API key."},
        {ProviderID::mailchimp,
         " stored-key-us6\n",
         nullptr,
         {},
         R"({"total_subscribers":9})",
         "https://us6.api.mailchimp.com/3.0/",
         std::nullopt,
         {"Authorization", "Basic dGFsbHl3aWNrOnN0b3JlZC1rZXktdXM2"},
         9,
         "Paste a Mailchimp API key."},
        {ProviderID::postmark,
         " pm-stored\n",
         nullptr,
         {},
         R"({"Sent":9})",
         "https://api.postmarkapp.com/stats/outbound/sends",
         URLQueryItem{"fromdate", "2026-09-12"},
         {"X-Postmark-Server-Token", "pm-stored"},
         9,
         "Paste a Postmark server API token."},
        {ProviderID::sendgrid,
         " SG.stored\n",
         nullptr,
         {{"region", "EU"}},
         R"([{"date":"2026-09-18","stats":[{"metrics":{"requests":9}}]}])",
         "https://api.eu.sendgrid.com/v3/stats",
         URLQueryItem{"start_date", "2026-09-12"},
         {"Authorization", "Bearer SG.stored"},
         9,
         "Paste a SendGrid API key with stats read access."},
        {ProviderID::algolia,
         " algolia-stored\n",
         " APPID\n",
         {},
         R"({"total_search_requests":[{"t":1789725600000,"v":9}]})",
         "https://usage.algolia.com/1/usage/total_search_requests,querysuggestions_total_search_requests,records",
         URLQueryItem{"startDate", "2026-09-12T00:00:00Z"},
         {"X-Algolia-API-Key", "algolia-stored"},
         9,
         "Paste an Algolia Usage API key."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(rawValue(row.provider));
        AccountConfig config = account(row.provider);
        config.overrides = row.overrides;
        keychain->store(config.keychainReference(), row.storedKey);
        if (row.storedSecond != nullptr) {
            keychain->store(config.secondaryKeychainReference(), row.storedSecond);
        }
        http->enqueue(Reply::json(row.body));
        const FetchOutcome outcome = fetch(config);
        ASSERT_TRUE(outcome.isSuccess());
        EXPECT_EQ(outcome.snapshot->accountID, config.id);
        EXPECT_EQ(outcome.snapshot->used, row.used);
        const test::RecordedRequest sent = http->lastRequest();
        EXPECT_FALSE(sent.refused);
        EXPECT_EQ(test::addressOf(sent), row.address);
        EXPECT_EQ(sent.header(row.keyHeader.first), row.keyHeader.second);
        if (row.windowStart) {
            EXPECT_EQ(test::queryOf(sent).front(), *row.windowStart);
            if (outcome.snapshot->spendSummary) {
                EXPECT_EQ(outcome.snapshot->spendSummary->windowDays, 7);
            }
        }

        // A blank stored key sends nothing.
        const std::size_t sentSoFar = http->requestCount();
        keychain->store(config.keychainReference(), " \n ");
        const FetchOutcome blank = fetch(config);
        ASSERT_NE(blank.as<ProviderError>(), nullptr);
        EXPECT_EQ(
            *blank.as<ProviderError>(),
            ProviderError::missingCredentials(ProviderManifest::descriptor(row.provider)->displayName, row.blankHint));
        EXPECT_EQ(http->requestCount(), sentSoFar);
    }
}

TEST_F(CountsThroughTheFetcher, algoliaWithoutItsApplicationIDSendsNothing) {
    const AccountConfig config = account(ProviderID::algolia);
    keychain->store(config.keychainReference(), "algolia-stored");
    const FetchOutcome outcome = fetch(config);
    ASSERT_NE(outcome.as<ProviderError>(), nullptr);
    EXPECT_EQ(*outcome.as<ProviderError>(),
              ProviderError::missingCredentials("Algolia", "Add the Application ID that goes with this key."));
    EXPECT_EQ(http->requestCount(), 0u);
}

} // namespace
} // namespace tw
