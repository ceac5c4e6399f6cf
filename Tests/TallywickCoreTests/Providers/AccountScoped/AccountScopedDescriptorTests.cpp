// The six providers that find an account, project or organisation first, as the manifest serves
// them, and one fetch of each through the fetcher with the account's keychain item and overrides.
#include "Providers/ProviderManifest.hpp"
#include "Providers/UsageFetcher.hpp"
#include "Support/CapturingLogger.hpp"
#include "Support/DescriptorChecks.hpp"
#include "Support/InMemoryKeychain.hpp"
#include "Support/ScriptedHTTP.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/AccountScoped/AccountScopedHarness.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

using test::Reply;

// Checks six providers against two tables, one for the fixed descriptor data and one for a whole
// fetch. The first test looks each provider up in the manifest and compares its fields with a row.
// The second puts a key in an in-memory keychain, queues JSON replies on a scripted HTTP client,
// runs UsageFetcher and then reads the outcome together with the requests the client recorded. The
// tables hold the expected values as literals, so a deliberate change to a descriptor, path or
// hint has to be made here as well.
TEST(AccountScopedDescriptors, servedByTheManifestAsDescribed) {
    struct Row {
        ProviderID id;
        const char* displayName;
        UsageUnit unit;
        double floor;
        const char* host;
        const char* strategyID;
        const char* strategyName;
        const char* fieldTitle;
        const char* symbolName;
        uint32_t accent;
        const char* docCheckedAt;
        std::vector<std::string> endpointPaths;
    };
    // The endpoint paths are templates, so the braces stay in the descriptor as written, and the
    // order within a row counts because the paths are compared by index. Sentry's two paths end in
    // a slash, which is part of the expected text.
    const Row rows[] = {
        {ProviderID::netlify,
         "Netlify",
         UsageUnit::percent,
         600,
         "api.netlify.com",
         "netlify.build-minutes",
         "Build minutes",
         "Personal access token",
         "hammer",
         0x00AD9F,
         "2026-09-18",
         {"/api/v1/accounts", "/api/v1/{account_id}/builds/status"}},
        {ProviderID::neon,
         "Neon",
         UsageUnit::percent,
         900,
         "console.neon.tech",
         "neon.compute-time",
         "Compute time",
         "API key",
         "bolt.horizontal.circle",
         0x00E599,
         "2026-09-18",
         {"/api/v2/projects", "/api/v2/projects/{project_id}"}},
        {ProviderID::turso,
         "Turso",
         UsageUnit::requests,
         900,
         "api.turso.tech",
         "turso.cycle-usage",
         "Billing cycle usage",
         "Platform API token",
         "cylinder",
         0x4FF8D2,
         "2026-09-18",
         {"/v1/organizations", "/v1/organizations/{slug}/usage"}},
        {ProviderID::sentry,
         "Sentry",
         UsageUnit::requests,
         900,
         "sentry.io",
         "sentry.stats-v2",
         "Event counts",
         "Auth token",
         "ladybug",
         0x362D59,
         "2026-09-18",
         {"/api/0/organizations/", "/api/0/organizations/{organization}/stats_v2/"}},
        {ProviderID::bitly,
         "Bitly",
         UsageUnit::requests,
         900,
         "api-ssl.bitly.com",
         "bitly.plan-limits",
         "Plan limits",
         "Access token",
         "link",
         0xEE6123,
         "2026-09-18",
         {"/v4/organizations", "/v4/organizations/{guid}/plan_limits"}},
        {ProviderID::browserbase,
         "Browserbase",
         UsageUnit::credits,
         600,
         "api.browserbase.com",
         "browserbase.project-usage",
         "Project usage API",
         "API key",
         "macwindow.badge.plus",
         0xF68B1F,
         "2026-09-16",
         {"/v1/projects", "/v1/projects/{project}/usage"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(rawValue(row.id));
        const ProviderDescriptor* d = ProviderManifest::descriptor(row.id);
        // The lines below dereference d, so a null has to end the test here. An ASSERT returns
        // from the whole test body, which means that later rows are not checked once one provider
        // is missing.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->id, row.id);
        EXPECT_EQ(d->displayName, row.displayName);
        EXPECT_EQ(d->unit, row.unit);
        EXPECT_EQ(d->ledgerSide, LedgerSide::cost);
        EXPECT_EQ(d->source, SourceKind::api);
        EXPECT_EQ(d->minimumRefreshInterval, row.floor);
        // The whole vector is compared, so a second allowed host fails the test just as a wrong
        // one does.
        EXPECT_EQ(d->allowedHosts, std::vector<std::string>{row.host});
        ASSERT_EQ(d->credentialKind.kind(), CredentialKind::Kind::apiKey);
        const std::optional<CredentialField> field = d->credentialKind.primaryField();
        // The field is read through the optional from here on, including near the end of the loop
        // body, so it must hold a value before the first access.
        ASSERT_TRUE(field.has_value());
        EXPECT_EQ(field->title, row.fieldTitle);
        EXPECT_FALSE(field->optional);
        EXPECT_EQ(d->symbolName, row.symbolName);
        EXPECT_EQ(d->accentHex, row.accent);
        EXPECT_EQ(d->docCheckedAt, row.docCheckedAt);
        EXPECT_TRUE(d->caveat.has_value());
        EXPECT_FALSE(d->hostFromOverrideKey.has_value());
        EXPECT_FALSE(d->credentialComplaint.has_value());
        // Sentry's statistics follow the window's length, but the account is not re-fetched on a
        // window change.
        EXPECT_FALSE(d->reportsWindowAsRange);
        test::expectOneStrategy(*d, row.strategyID, row.strategyName);
        // The documented requests go to the one allowed host, list first; every page is on https.
        ASSERT_EQ(d->endpoints.size(), row.endpointPaths.size());
        for (size_t i = 0; i < d->endpoints.size(); ++i) {
            EXPECT_EQ(d->endpoints[i].method, "GET");
            EXPECT_EQ(d->endpoints[i].url, std::string("https://") + row.host + row.endpointPaths[i]);
        }
        test::expectSecureLinks(*d);
        ASSERT_TRUE(field->obtainURL.has_value());
        // With a start position of 0, rfind can match only at the very beginning. It gives 0 for
        // an https address and npos for anything else.
        EXPECT_EQ(field->obtainURL->rfind("https://", 0), 0u);
    }
}

// Each provider once through the fetcher: the stored key is trimmed and sent, the account's
// overrides reach the strategy, and a blank key sends nothing.
TEST(AccountScopedDescriptors, fetchThroughTheFetcherWithTheStoredKey) {
    // The bodies are queued in the order the requests are made, and urls lists the addresses
    // expected in that same order, so both lists have one entry per request.
    struct Row {
        ProviderID id;
        std::map<std::string, std::string> overrides;
        std::vector<std::string> bodies;
        std::vector<std::string> urls;
        const char* hint;
        double used;
    };
    // Netlify, Sentry and Browserbase have an override that goes straight into the path, so one
    // request is enough. Neon's override is a name: "Shop DB" matches "shop db" regardless of
    // case, and the id p-1 found in the list goes into the second address. Turso and Bitly have no
    // override and take the one entry their list returns. Sentry's body needs the raw string
    // delimiter j because the text sum(quantity)" contains the two characters that would end a
    // plain raw string.
    const Row rows[] = {
        {ProviderID::netlify,
         {{"account", "acct1"}},
         {R"({"minutes":{"current":7}})"},
         {"https://api.netlify.com/api/v1/acct1/builds/status"},
         "Paste a Netlify personal access token.",
         7},
        {ProviderID::neon,
         {{"project", "Shop DB"}},
         {R"({"projects":[{"id":"p-0"},{"id":"p-1","name":"shop db"}]})", R"({"project":{"compute_time_seconds":7}})"},
         {"https://console.neon.tech/api/v2/projects", "https://console.neon.tech/api/v2/projects/p-1"},
         "Paste a Neon API key.",
         7},
        {ProviderID::turso,
         {},
         {R"([{"slug":"acme"}])", R"({"organization":{"usage":{"rows_read":7}}})"},
         {"https://api.turso.tech/v1/organizations", "https://api.turso.tech/v1/organizations/acme/usage"},
         "Paste a Turso platform API token.",
         7},
        {ProviderID::sentry,
         {{"organization", "acme"}},
         {R"j({"groups":[{"by":{"outcome":"accepted"},"totals":{"sum(quantity)":7}}]})j"},
         {"https://sentry.io/api/0/organizations/acme/stats_v2/"
          "?field=sum%28quantity%29&groupBy=outcome&category=error&statsPeriod=14d&interval=1d"},
         "Paste a Sentry auth token with org:read.",
         7},
        {ProviderID::bitly,
         {},
         {R"({"organizations":[{"guid":"g1"}]})", R"({"plan_limits":[{"name":"encodes","count":7}]})"},
         {"https://api-ssl.bitly.com/v4/organizations", "https://api-ssl.bitly.com/v4/organizations/g1/plan_limits"},
         "Paste a Bitly access token.",
         7},
        {ProviderID::browserbase,
         {{"project", "p1"}},
         {R"({"browserMinutes":7})"},
         {"https://api.browserbase.com/v1/projects/p1/usage"},
         "Paste a Browserbase API key.",
         7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(rawValue(row.id));
        // Dereferenced without a null check, so this test relies on the manifest serving each id
        // in the table, which the test above asserts.
        const ProviderDescriptor& descriptor = *ProviderManifest::descriptor(row.id);
        AccountConfig account;
        account.providerID = row.id;
        account.label = "Work";
        account.overrides = row.overrides;
        // The first key has blanks and a newline around it and must arrive as "key-1". The second
        // is nothing but blanks and must count as no key. The loop variable is a std::string, so
        // the later comparison with " \t" is by content and not by pointer.
        for (const std::string key : {"\n key-1 ", " \t"}) {
            // A new keychain and client for each key keep the request count at zero before the
            // fetch and leave no replies queued from the previous pass.
            auto keychain = std::make_shared<test::InMemoryKeychain>();
            keychain->store(account.keychainReference(), key);
            auto http = std::make_shared<test::ScriptedHTTP>();
            for (const std::string& body : row.bodies) {
                http->enqueue(Reply::json(body));
            }
            const UsageFetcher fetcher(keychain, http, std::make_shared<test::CapturingLogger>(), Environment{},
                                       nullptr);
            // The 14 is the window that Sentry's row expects back as statsPeriod=14d. The clock is
            // a fixed instant, so the outcome does not depend on the day the test runs.
            const FetchOutcome outcome =
                fetcher.fetch(account, false, RefreshReason::scheduled, std::nullopt, std::nullopt,
                              test::dateAt("2026-03-10T12:00:00Z"), 14, std::nullopt);
            // The replies were queued for this key too, so a fetch that wrongly went ahead would
            // find an answer, and the request count of 0 would then show it. The expected error
            // joins the descriptor's display name with the row's hint.
            if (key == " \t") {
                ASSERT_NE(outcome.as<ProviderError>(), nullptr);
                EXPECT_EQ(*outcome.as<ProviderError>(),
                          ProviderError::missingCredentials(descriptor.displayName, row.hint));
                EXPECT_EQ(http->requestCount(), 0u);
                continue;
            }
            // The error text is read only if an error is set. The assertion must come before the
            // snapshot is dereferenced below.
            ASSERT_TRUE(outcome.isSuccess()) << (outcome.error ? outcome.error->what() : "");
            EXPECT_EQ(outcome.snapshot->used, row.used);
            EXPECT_EQ(outcome.snapshot->accountID, account.id);
            const std::vector<test::RecordedRequest> sent = http->requests();
            // Extra or missing requests stop the test here, before row.urls is indexed by the
            // number of requests sent.
            ASSERT_EQ(sent.size(), row.urls.size());
            for (size_t i = 0; i < sent.size(); ++i) {
                EXPECT_EQ(sent[i].url(), row.urls[i]);
                EXPECT_EQ(sent[i].allowedHosts, descriptor.allowedHosts);
                EXPECT_FALSE(sent[i].refused);
                const std::optional<std::string> auth = sent[i].header("Authorization");
                const std::optional<std::string> apiKey = sent[i].header("X-BB-API-Key");
                // Browserbase sends the bare key in X-BB-API-Key, while the other five send it in
                // Authorization after "Bearer ". Authorization is preferred when present, so a
                // Browserbase request that carried a bearer header would fail the comparison.
                EXPECT_EQ(auth ? *auth : *apiKey, row.id == ProviderID::browserbase ? "key-1" : "Bearer key-1");
            }
        }
    }
}

} // namespace
} // namespace tw
