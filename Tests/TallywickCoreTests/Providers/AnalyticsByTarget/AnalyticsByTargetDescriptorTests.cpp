// Microsoft Clarity, PostHog, Fathom Analytics, Mixpanel and Simple Analytics as the manifest serves
// them, and one fetch of each through the fetcher with the account's keychain items.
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
#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::Reply;

// Checks five web analytics providers, first as static descriptors and then in a fetch through
// UsageFetcher. The descriptor table is compared field by field with what the manifest returns,
// and the number of credential fields in a row decides whether a single key or a pair is expected.
// The fetch tests store secrets in an in-memory keychain, queue replies on a scripted client and
// read the outcome and the recorded request. For the pairs, the same fetch runs twice, once with
// the second value absent and once with it stored, so the order of storing and fetching matters.
struct FieldRow {
    const char* title;
    const char* placeholder;
    const char* help;
};

// The fields vector holds one entry for a single key or two for a pair, primary first. An endpoint
// is written as the method, a blank and the address.
struct DescriptorRow {
    ProviderID id;
    const char* displayName;
    std::vector<FieldRow> fields;
    std::vector<std::string> allowedHosts;
    double minimumRefreshInterval;
    const char* strategyID;
    const char* strategyName;
    uint32_t accentHex;
    const char* symbolName;
    std::vector<std::string> endpoints;
    const char* caveat;
};

// PostHog and Mixpanel list their bare domain as the allowed host, although the fetches below go
// to regional hosts such as eu.posthog.com. Clarity's interval of 14400 seconds is the four hours
// its caveat mentions: it comes to six refreshes in 24 hours, within the ten reads allowed.
const DescriptorRow expectedDescriptors[] = {
    {ProviderID::clarity,
     "Microsoft Clarity",
     {{"Data Export API token", "Paste the API token",
       "Your Clarity project, Settings, Data Export, Generate new API token. Only a project admin can make one, and "
       "it reads that project alone."}},
     {"www.clarity.ms"},
     14400,
     "clarity.live-insights",
     "Data Export API",
     0x0078D4,
     "eye.fill",
     {"GET https://www.clarity.ms/export-data/api/v1/project-live-insights?numOfDays=1"},
     "Clarity allows ten reads a day per project and reports only the last 24 hours, so there is no history and it "
     "refreshes every four hours at most."},
    {ProviderID::posthog,
     "PostHog",
     {{"Personal API key", "phx_…", "Settings, Personal API keys. Give it the Query Read scope and nothing else."},
      {"Project URL or ID", "https://eu.posthog.com/project/12345",
       "Paste the address of any page in your project. It says which region and which project to read."}},
     {"posthog.com"},
     900,
     "posthog.query",
     "Query API",
     0xF54E00,
     "person.2.fill",
     {"POST https://us.posthog.com/api/projects/{id}/query/"},
     "Visitors are counted per day, so someone who comes back on three days counts three times across a longer "
     "window."},
    {ProviderID::fathom,
     "Fathom Analytics",
     {{"API token", "Paste a token", "Settings, API. A read-only token for this site is enough."},
      {"Site ID", "ABCDEFGH", "Settings, Sites. The short id next to the site's name, as used in the embed code."}},
     {"api.usefathom.com"},
     900,
     "fathom.aggregations",
     "Aggregations API",
     0x533FEB,
     "person.2.fill",
     {"GET https://api.usefathom.com/v1/aggregations"},
     "Days follow the site's timezone in Fathom, so today can lag or lead a UTC day. Visitors are counted per day, so "
     "a returning visitor counts once per day."},
    {ProviderID::mixpanel,
     "Mixpanel",
     {{"Service account secret", "Shown once when the account is made",
       "Organization settings, Service accounts. Give it access to this project."},
      {"Username and project", "name.a1b2c3.mp-service-account https://eu.mixpanel.com/project/12345",
       "The service account's username, a space, then the project's URL from the address bar. A bare project id is "
       "read from the US region; write eu:12345 or in:12345 for the others."}},
     {"mixpanel.com"},
     3600,
     "mixpanel.segmentation",
     "Segmentation query",
     0x7856FF,
     "person.2.fill",
     {"GET https://mixpanel.com/api/query/segmentation"},
     "Reads the $mp_web_page_view event the JavaScript SDK sends, so page views tracked under another name are not "
     "counted."},
    {ProviderID::simpleAnalytics,
     "Simple Analytics",
     {{"API key", "sa_api_key_…", "Account settings, API keys. It is what lets Tallywick read a private website."},
      {"Website", "example.com",
       "The website's hostname as it appears in Simple Analytics, or the address of its dashboard page."}},
     {"simpleanalytics.com"},
     900,
     "simple-analytics.stats",
     "Stats API",
     0xFF4F64,
     "person.2.fill",
     {"GET https://simpleanalytics.com/{hostname}.json"},
     "Visitors are counted per day, so someone who comes back on three days counts three times across a longer "
     "window."},
};

// The assertion returns from this helper only, so a missing field is reported without
// dereferencing it, and the calling test carries on with its other checks.
void expectField(const std::optional<CredentialField>& field, const FieldRow& row) {
    ASSERT_TRUE(field.has_value());
    EXPECT_EQ(field->title, row.title);
    EXPECT_EQ(field->placeholder, row.placeholder);
    EXPECT_EQ(field->help, row.help);
    EXPECT_FALSE(field->optional);
    EXPECT_FALSE(field->steps.empty());
    // Presence and scheme are tested in one condition, so the address is not read when there is
    // none.
    EXPECT_TRUE(field->obtainURL && field->obtainURL->starts_with("https://"));
}

TEST(AnalyticsByTargetDescriptors, asTheManifestServesThem) {
    for (const DescriptorRow& row : expectedDescriptors) {
        SCOPED_TRACE(row.displayName);
        const ProviderDescriptor* d = ProviderManifest::descriptor(row.id);
        // Ends the whole test when a provider is not in the manifest, since the remaining checks
        // read through the pointer.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->id, row.id);
        EXPECT_EQ(d->displayName, row.displayName);
        EXPECT_EQ(d->unit, UsageUnit::visitors);
        EXPECT_EQ(d->ledgerSide, LedgerSide::traffic);
        EXPECT_EQ(d->source, SourceKind::api);
        // Drives the four credential checks that depend on the kind. Clarity is the one row with a
        // single field, so it must be a plain key that does not require a second value.
        const bool pair = row.fields.size() == 2;
        EXPECT_EQ(d->credentialKind.isApiKeyPair(), pair);
        EXPECT_EQ(d->credentialKind.isApiKey(), !pair);
        EXPECT_EQ(d->credentialKind.bothRequired(), pair);
        expectField(d->credentialKind.primaryField(), row.fields[0]);
        // A single-key row has no fields[1], so the second field may only be looked at for a pair.
        if (pair) {
            expectField(d->credentialKind.secondaryField(), row.fields[1]);
        }
        EXPECT_EQ(d->allowedHosts, row.allowedHosts);
        EXPECT_EQ(d->minimumRefreshInterval, row.minimumRefreshInterval);
        EXPECT_FALSE(d->reportsWindowAsRange);
        EXPECT_FALSE(d->hostFromOverrideKey.has_value());
        EXPECT_FALSE(d->credentialComplaint.has_value());
        EXPECT_EQ(d->accentHex, row.accentHex);
        EXPECT_EQ(d->symbolName, row.symbolName);
        EXPECT_EQ(d->docCheckedAt, "2026-09-28");
        test::expectSecureLinks(*d);
        test::expectEndpoints(*d, row.endpoints);
        EXPECT_EQ(d->caveat, row.caveat);
        test::expectOneStrategy(*d, row.strategyID, row.strategyName);
    }
    // The documentation page of Fathom is the reports page of its own website.
    EXPECT_TRUE(ProviderManifest::descriptor(ProviderID::fathom)->docURL.ends_with("/api/v1/reports"));
}

// Secrets come from the account's keychain items, the second one included.
class AnalyticsByTargetThroughTheFetcher : public test::FetcherTest {
protected:
    // The fixed date is the day the scripted replies carry, 2026-09-28. It makes their single
    // entry today's figure, and it has to change together with those replies.
    AnalyticsByTargetThroughTheFetcher()
        : FetcherTest(test::dateAt("2026-09-28T12:00:00Z"), "7A2B9C4D-1E3F-4A5B-8C6D-9E0F1A2B3C4D", "Site") {}
};

TEST_F(AnalyticsByTargetThroughTheFetcher, oneKey) {
    const AccountConfig config = account(ProviderID::clarity);
    // Stored with a leading blank and a trailing newline, while the header below expects the key
    // without them.
    keychain->store(config.keychainReference(), " clr_stored\n");
    // The count arrives as the text "41" and must still be read as a number.
    http->enqueue(Reply::json(R"([{"metricName":"Traffic","information":[{"distinctUserCount":"41"}]}])"));
    const FetchOutcome outcome = fetch(config);
    // The snapshot is dereferenced straight after, so a failed fetch has to stop here.
    ASSERT_TRUE(outcome.isSuccess());
    EXPECT_EQ(outcome.snapshot->used, 41);
    EXPECT_EQ(outcome.snapshot->accountID, config.id);
    EXPECT_EQ(http->lastRequest().header("Authorization"), "Bearer clr_stored");
}

TEST_F(AnalyticsByTargetThroughTheFetcher, keyPairs) {
    struct Row {
        ProviderID provider;
        const char* secondHint;
        const char* second;
        std::vector<std::string> replies;
        const char* host;
    };
    const std::string mixpanelDay = R"({"data":{"values":{"$mp_web_page_view":{"2026-09-28":41}}}})";
    // The second values come in the shapes a user may paste. PostHog gets a page address with a
    // trailing /web, from which the eu region is taken. Mixpanel gets a username, a blank and
    // in:77, which selects in.mixpanel.com. Simple Analytics gets its dashboard address, but the
    // request goes to the main domain. PostHog's reply holds three different numbers so that the
    // test can tell which one is used: the first, 41.
    const Row rows[] = {
        {ProviderID::posthog,
         "Paste your project's URL, like https://eu.posthog.com/project/12345, or its id.",
         "https://eu.posthog.com/project/77/web",
         {R"({"results":[["2026-09-28",41,50,45]]})"},
         "eu.posthog.com"},
        {ProviderID::fathom,
         "Paste the site ID from Fathom's site settings.",
         "ABCDEFGH",
         {R"([{"date":"2026-09-28","visits":41}])"},
         "api.usefathom.com"},
        {ProviderID::mixpanel,
         "Enter the service account username, a space, then the project URL or id.",
         "svc.mp-service-account in:77",
         {mixpanelDay, mixpanelDay},
         "in.mixpanel.com"},
        {ProviderID::simpleAnalytics,
         "Enter the website's hostname, like example.com.",
         "https://dashboard.simpleanalytics.com/example.com",
         {R"({"ok":true,"histogram":[{"date":"2026-09-28","visitors":41}]})"},
         "simpleanalytics.com"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(rawValue(row.provider));
        const std::string provider = ProviderManifest::descriptor(row.provider)->displayName;
        const AccountConfig config = account(row.provider);
        // Each provider starts with no stored secrets and no recorded requests. Without a new
        // keychain and client, the request counts below would include those of the previous row.
        keychain = std::make_shared<test::InMemoryKeychain>();
        http = std::make_shared<test::ScriptedHTTP>();
        // Built after the two replacements above, because the fetcher keeps the pointers it is
        // given here and would otherwise go on using the earlier objects.
        const UsageFetcher local{keychain, http, std::make_shared<NullLogger>(), {}, nullptr};
        // Called twice with the same fetcher, account and clock, so the only differences between
        // the two runs are the second secret and the queued replies.
        const auto run = [&] {
            return local.fetch(config, false, RefreshReason::scheduled, std::nullopt, std::nullopt, now, 7,
                               std::nullopt);
        };

        // The first value alone: the second's hint, and nothing is sent.
        keychain->store(config.keychainReference(), "first-value\n");
        const FetchOutcome missing = run();
        ASSERT_NE(missing.as<ProviderError>(), nullptr);
        // The hint must be the one for the second value, which shows that the first was found and
        // accepted as present.
        EXPECT_EQ(*missing.as<ProviderError>(), ProviderError::missingCredentials(provider, row.secondHint));
        EXPECT_EQ(http->requestCount(), 0u);

        // With both stored, the second decides where the request goes.
        keychain->store(config.secondaryKeychainReference(), std::string(" ") + row.second + "\n");
        // Queued only now, after the failing run, in the number of requests the provider makes for
        // one fetch. Mixpanel needs two, and with the same body for both the figure stays 41 and
        // does not double to 82.
        for (const std::string& reply : row.replies) {
            http->enqueue(Reply::json(reply));
        }
        const FetchOutcome outcome = run();
        ASSERT_TRUE(outcome.isSuccess());
        EXPECT_EQ(outcome.snapshot->used, 41);
        EXPECT_EQ(outcome.snapshot->providerID, row.provider);
        // The failing run sent nothing, so the total on the shared client belongs to the second
        // run alone.
        EXPECT_EQ(http->requestCount(), row.replies.size());
        // The host comes from the stored second value for the regional providers. For Mixpanel,
        // which sends two requests, the last one is the one checked.
        EXPECT_EQ(http->lastRequest().request.url.host(), row.host);
    }
}

} // namespace
} // namespace tw
