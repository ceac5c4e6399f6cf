// The three registrar descriptors as the manifest serves them, and one fetch of each provider
// through the fetcher with its keys in the keychain.
#include "Config/AccountConfig.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Providers/UsageFetcher.hpp"
#include "Support/CapturingLogger.hpp"
#include "Support/DescriptorChecks.hpp"
#include "Support/InMemoryKeychain.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/ScriptedHTTP.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/Registrars/RegistrarHarness.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

using test::Reply;

// Compares the descriptors with literal values, help texts and links included, so a change to
// their wording has to be made in both places.
TEST(RegistrarDescriptors, asTheManifestServesThem) {
    struct Row {
        ProviderID id;
        const char* displayName;
        CredentialKind kind;
        std::vector<EndpointDoc> endpoints;
        std::vector<std::string> allowedHosts;
        uint32_t accentHex;
        const char* caveat;
        const char* strategyID;
        const char* strategyName;
    };
    // The members are filled by position, in the order of the struct above. Swapping two
    // neighbours of the same type, such as the strategy's id and name, would still compile.
    const Row rows[] = {
        {ProviderID::cloudflareRegistrar,
         "Cloudflare Registrar",
         CredentialKind::apiKey(
             {"API token",
              "Paste the Cloudflare API token",
              "My Profile, API Tokens. Needs Registrar read on the account that holds the domains.",
              "https://dash.cloudflare.com/profile/api-tokens",
              false,
              {"Open My Profile, API Tokens, and click Create Token.", "Choose Create Custom Token and give it a name.",
               "Add the Account permission Registrar: Domains, set to Read, for your account.",
               "Click Continue to summary, then Create Token, and copy it: it is shown only once."}}),
         {{"GET", "https://api.cloudflare.com/client/v4/accounts", "finds the account when none is pinned"},
          {"GET", "https://api.cloudflare.com/client/v4/accounts/{account}/registrar/registrations",
           "every registration with its expiry date and auto-renew setting"}},
         {"api.cloudflare.com"},
         0xF6821F,
         "Domains registered at Cloudflare only. Domains elsewhere that only use its DNS are not listed.",
         "cloudflare-registrar.registrations",
         "Registrations"},
        {ProviderID::godaddy,
         "GoDaddy",
         CredentialKind::apiKeyPair(
             {"Access token or API key",
              "Paste the Personal Access Token, or the API key",
              "A Personal Access Token with domains read, or a production API key with its secret.",
              "https://developer.godaddy.com/keys",
              false,
              {"Open the GoDaddy developer portal and sign in.",
               "Create a Personal Access Token with the domains.domain:read scope.",
               "Or, with an older production API key, paste the key here and its secret below.",
               "Copy the token now: it is shown only once."}},
             {"API secret (older keys only)",
              "Leave empty for a Personal Access Token",
              "Only for a key and secret pair. A Personal Access Token needs nothing here.",
              "https://developer.godaddy.com/keys",
              false,
              {"Leave this empty if you pasted a Personal Access Token.",
               "Otherwise paste the secret shown next to the production key."}},
             false),
         {{"GET", "https://api.godaddy.com/v1/domains",
           "every domain with its expiry date and auto-renew setting, 1000 a page"}},
         {"api.godaddy.com"},
         0x1BDBDB,
         "Lists active domains only. Cancelled and transferred-out domains are left out.",
         "godaddy.domains",
         "Domains v1"},
        {ProviderID::vercelDomains,
         "Vercel Domains",
         CredentialKind::apiKeyPair(
             {"Access token",
              "Paste the Vercel access token",
              "Account Settings, Tokens. Scope it to the team that holds the domains.",
              "https://vercel.com/account/settings/tokens",
              false,
              {"Open Account Settings, Tokens.", "Name the token and set its scope to the team that owns the domains.",
               "Pick an expiration, click Create, and copy the token: it is shown only once."}},
             {"Team ID (optional)",
              "team_\u2026",
              "Only when the domains belong to a team. Leave empty for a personal account.",
              "https://vercel.com/dashboard",
              false,
              {"Open the team in the Vercel dashboard, then Settings, General.",
               "Copy the Team ID, which starts with team_."}},
             false),
         {{"GET", "https://api.vercel.com/v5/domains",
           "every domain on the team, with expiry and auto-renew for those bought at Vercel"}},
         {"api.vercel.com"},
         0x000000,
         "Only domains bought through Vercel. Domains registered elsewhere and pointed at Vercel renew at their own "
         "registrar.",
         "vercel-domains.list",
         "Domains v5"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.displayName);
        const ProviderDescriptor* d = ProviderManifest::descriptor(row.id);
        // Stops the test on an unknown id, because everything below reads through d.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->id, row.id);
        EXPECT_EQ(d->displayName, row.displayName);
        EXPECT_EQ(d->unit, UsageUnit::domains);
        // One comparison covers the whole credential form: labels, placeholders, hints, links and
        // the numbered steps.
        EXPECT_EQ(d->credentialKind, row.kind);
        EXPECT_EQ(d->ledgerSide, LedgerSide::domains);
        EXPECT_EQ(d->source, SourceKind::api);
        test::expectSecureLinks(*d);
        // One date stands for all three providers. If a single descriptor gets a new date, it has
        // to move into the table as a column.
        EXPECT_EQ(d->docCheckedAt, "2026-11-06");
        EXPECT_EQ(d->endpoints, row.endpoints);
        EXPECT_EQ(d->allowedHosts, row.allowedHosts);
        // An hour, in seconds, and the same for all three registrars.
        EXPECT_EQ(d->minimumRefreshInterval, 3600);
        EXPECT_EQ(d->accentHex, row.accentHex);
        EXPECT_EQ(d->symbolName, "globe");
        EXPECT_EQ(d->caveat, row.caveat);
        // None of the three checks its credentials with a rule of its own, takes its host from an
        // override or shows its window as a range.
        EXPECT_FALSE(d->credentialComplaint.has_value());
        EXPECT_FALSE(d->hostFromOverrideKey.has_value());
        EXPECT_FALSE(d->reportsWindowAsRange);
        test::expectOneStrategy(*d, row.strategyID, row.strategyName);
    }
    // The dashboard opens the account's domain list whichever account is signed in.
    EXPECT_EQ(ProviderManifest::descriptor(ProviderID::cloudflareRegistrar)->dashboardURL,
              "https://dash.cloudflare.com/?to=/:account/domains");
    // Either value of a pair is enough to save the account: a token alone, or a key and secret.
    const CredentialKind& goDaddy = ProviderManifest::descriptor(ProviderID::godaddy)->credentialKind;
    EXPECT_TRUE(goDaddy.isSatisfied("gd-token", ""));
    // The second value is a blank here and an empty string above; neither keeps the first value
    // from being enough.
    EXPECT_TRUE(ProviderManifest::descriptor(ProviderID::vercelDomains)->credentialKind.isSatisfied("vc-token", " "));
}

// Holds what one fetch needs: keychain, scripted client, fetcher and account. Construct it, queue
// a reply on http, adjust the account if needed, then call fetch.
struct FetcherRun {
    std::shared_ptr<test::InMemoryKeychain> keychain = std::make_shared<test::InMemoryKeychain>();
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    // Has to be declared after keychain and http: members are initialised in the order of
    // declaration, and this initialiser copies both pointers. Sharing them lets a test queue
    // replies and read requests on the same client the fetcher uses.
    UsageFetcher fetcher{keychain, http, std::make_shared<test::CapturingLogger>(), Environment{}, nullptr};
    AccountConfig account;

    FetcherRun(ProviderID id, std::string key, std::optional<std::string> secondary) {
        // The account is filled in before its keychain references are taken below, so the keys are
        // stored for the same account that fetch passes on.
        account.id = *UUID::fromString("2C9A6E14-8B3D-4F70-A1C5-7E9B0D2F4A68");
        account.providerID = id;
        account.label = "Domains";
        keychain->store(account.keychainReference(), std::move(key));
        // Without a second value nothing is stored under the second reference. For GoDaddy that
        // difference decides which kind of Authorization header is sent.
        if (secondary) {
            keychain->store(account.secondaryKeychainReference(), std::move(*secondary));
        }
    }
    // Runs a scheduled refresh at a fixed time, so the outcome doesn't depend on the day the tests
    // run.
    FetchOutcome fetch() const {
        return fetcher.fetch(account, false, RefreshReason::scheduled, std::nullopt, std::nullopt,
                             test::dateAt("2026-11-06T09:30:00Z"), 30, std::nullopt);
    }
};

// Takes each provider from stored keys to finished domain records, and checks the URL and the
// Authorization header on the way.
TEST(RegistrarDescriptors, eachProviderRunsThroughTheFetcher) {
    struct Row {
        const char* name;
        ProviderID id;
        std::optional<std::string> secondary;
        std::map<std::string, std::string> overrides;
        std::string body;
        const char* url;
        const char* authorization;
    };
    // The second value plays a different part per provider: for GoDaddy it turns "Bearer key-1"
    // into "sso-key key-1:secret-2", for Vercel it becomes the teamId in the URL and leaves the
    // header alone. The Cloudflare override goes into the path. Vercel's expiresAt is in
    // milliseconds: 1798761600000 is 2027-01-01T00:00:00Z, the same day the others give as text.
    const Row rows[] = {
        {"Cloudflare with a pinned account",
         ProviderID::cloudflareRegistrar,
         std::nullopt,
         {{"account", "acc42"}},
         R"({"success":true,"result":[{"domain_name":"acme.com","expires_at":"2027-01-01T00:00:00Z"}]})",
         "https://api.cloudflare.com/client/v4/accounts/acc42/registrar/registrations?per_page=50",
         "Bearer key-1"},
        {"GoDaddy with a Personal Access Token",
         ProviderID::godaddy,
         std::nullopt,
         {},
         R"([{"domain":"acme.com","expires":"2027-01-01T00:00:00Z"}])",
         "https://api.godaddy.com/v1/domains?limit=1000",
         "Bearer key-1"},
        {"GoDaddy with a key and its secret",
         ProviderID::godaddy,
         " secret-2 ",
         {},
         R"([{"domain":"acme.com","expires":"2027-01-01T00:00:00Z"}])",
         "https://api.godaddy.com/v1/domains?limit=1000",
         "sso-key key-1:secret-2"},
        {"Vercel for a team",
         ProviderID::vercelDomains,
         "team_7",
         {},
         R"({"domains":[{"name":"acme.com","expiresAt":1798761600000}]})",
         "https://api.vercel.com/v5/domains?limit=100&teamId=team_7",
         "Bearer key-1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The key is stored with a space before it and a newline after it, yet the rows expect a
        // clean "key-1", so it must be trimmed between the keychain and the header.
        FetcherRun run(row.id, " key-1\n", row.secondary);
        // Set after construction but before the fetch, which reads the account as it is at that
        // moment.
        run.account.overrides = row.overrides;
        run.http->enqueue(Reply::json(row.body));
        const FetchOutcome outcome = run.fetch();
        // Ends the test on failure, since the snapshot is read next, and prints the error's own
        // text when there is one.
        ASSERT_TRUE(outcome.isSuccess()) << (outcome.error ? outcome.error->what() : "");
        EXPECT_EQ(outcome.snapshot->accountID, run.account.id);
        EXPECT_EQ(outcome.snapshot->providerID, row.id);
        // Three different reply formats must end in the same record. Its last member is empty
        // because the bodies give only a name and an expiry date.
        EXPECT_EQ(outcome.snapshot->domains,
                  (std::vector<DomainRecord>{{"acme.com", test::dateAt("2027-01-01T00:00:00Z"), std::nullopt}}));
        // One request is the whole exchange. For Cloudflare this also shows that a pinned account
        // skips the request that would look the account up.
        ASSERT_EQ(run.http->requestCount(), 1u);
        const test::RecordedRequest sent = run.http->lastRequest();
        EXPECT_EQ(sent.url(), row.url);
        EXPECT_EQ(sent.header("Authorization"), row.authorization);
        // The hosts the client may contact must be the ones the manifest lists for this provider.
        EXPECT_EQ(sent.allowedHosts, ProviderManifest::descriptor(row.id)->allowedHosts);
        ASSERT_EQ(outcome.attempts.size(), 1u);
        EXPECT_TRUE(outcome.attempts[0].succeeded);
    }
    // A refused key ends the chain as needing the user.
    FetcherRun run(ProviderID::godaddy, "key-1", std::nullopt);
    // The 401 must come back inside the outcome as an error value; fetch does not throw it.
    run.http->enqueue(Reply::status(401));
    const FetchOutcome outcome = run.fetch();
    // as gives null when the error is of another type, so this check has to come before the two
    // lines that read through the pointer.
    ASSERT_NE(outcome.as<ProviderError>(), nullptr);
    EXPECT_EQ(*outcome.as<ProviderError>(), ProviderError::invalidCredentials("GoDaddy"));
    EXPECT_TRUE(outcome.as<ProviderError>()->needsUserAction());
}

} // namespace
} // namespace tw
