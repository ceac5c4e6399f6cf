// The seven balance descriptors as the manifest serves them, and their fetches through the fetcher
// with the account's keychain items.
#include "Providers/ProviderManifest.hpp"
#include "Providers/UsageFetcher.hpp"
#include "Support/CapturingLogger.hpp"
#include "Support/DescriptorChecks.hpp"
#include "Support/InMemoryKeychain.hpp"
#include "Support/ScriptedHTTP.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/OwnBalances/OwnBalanceHarness.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

using test::Reply;

// Holds each descriptor to one row of expected values, then checks the credential rules that only
// the pairs have. Values the seven share, such as the ledger side and the source, are written
// straight into the loop; a provider that differs in one of them needs a new column.
TEST(OwnBalanceDescriptors, servedByTheManifestAsDescribed) {
    struct Row {
        ProviderID id;
        const char* displayName;
        UsageUnit unit;
        double floor;
        const char* host;
        CredentialKind::Kind kind;
        bool bothRequired;
        const char* strategyID;
        const char* strategyName;
    };
    // The kind and the flag after the host go together: single keys carry false, pairs carry true.
    // Brevo alone counts in credits, the others in dollars.
    const Row rows[] = {
        {ProviderID::railway, "Railway", UsageUnit::usd, 900, "backboard.railway.com", CredentialKind::Kind::apiKey,
         false, "railway.current-usage", "Workspace usage"},
        {ProviderID::flyio, "Fly.io", UsageUnit::usd, 600, "api.fly.io", CredentialKind::Kind::apiKey, false,
         "fly-io.credit-balance", "Credit balance"},
        {ProviderID::vastAI, "Vast.ai", UsageUnit::usd, 300, "console.vast.ai", CredentialKind::Kind::apiKey, false,
         "vast-ai.current-user", "Current user API"},
        {ProviderID::brevo, "Brevo", UsageUnit::credits, 600, "api.brevo.com", CredentialKind::Kind::apiKey, false,
         "brevo.account", "Account"},
        {ProviderID::plivo, "Plivo", UsageUnit::usd, 300, "api.plivo.com", CredentialKind::Kind::apiKeyPair, true,
         "plivo.cash-credits", "Account balance API"},
        {ProviderID::twilio, "Twilio", UsageUnit::usd, 300, "api.twilio.com", CredentialKind::Kind::apiKeyPair, true,
         "twilio.balance", "Account balance API"},
        {ProviderID::vonage, "Vonage", UsageUnit::usd, 300, "rest.nexmo.com", CredentialKind::Kind::apiKeyPair, true,
         "vonage.account-balance", "Account balance API"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(rawValue(row.id));
        const ProviderDescriptor* d = ProviderManifest::descriptor(row.id);
        // Stops the test here on a missing descriptor, since the lines below dereference the
        // pointer.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->id, row.id);
        EXPECT_EQ(d->displayName, row.displayName);
        EXPECT_EQ(d->unit, row.unit);
        EXPECT_EQ(d->ledgerSide, LedgerSide::cost);
        EXPECT_EQ(d->source, SourceKind::api);
        EXPECT_EQ(d->minimumRefreshInterval, row.floor);
        // The list has to equal this one host, so an added host fails too.
        EXPECT_EQ(d->allowedHosts, std::vector<std::string>{row.host});
        EXPECT_EQ(d->credentialKind.kind(), row.kind);
        EXPECT_EQ(d->credentialKind.bothRequired(), row.bothRequired);
        EXPECT_FALSE(d->hostFromOverrideKey.has_value());
        EXPECT_FALSE(d->credentialComplaint.has_value());
        EXPECT_FALSE(d->reportsWindowAsRange);
        test::expectOneStrategy(*d, row.strategyID, row.strategyName);
        // Every documented request and page is on https; the request goes to the one allowed host.
        ASSERT_EQ(d->endpoints.size(), 1u);
        // Searching backwards from position 0 can only match at the start, which makes this a
        // prefix test. The slash after the host matters: without it a longer host name that begins
        // with the same text would pass.
        EXPECT_EQ(d->endpoints[0].url.rfind(std::string("https://") + row.host + "/", 0), 0u) << d->endpoints[0].url;
        test::expectSecureLinks(*d);
    }

    // Every reading of the three pairs needs both values, so none saves with one alone; the first value
    // names the account and is typed in the clear, the second is a secret and stays masked.
    for (const ProviderID id : {ProviderID::twilio, ProviderID::vonage, ProviderID::plivo}) {
        SCOPED_TRACE(rawValue(id));
        const CredentialKind& kind = ProviderManifest::descriptor(id)->credentialKind;
        // A value of only spaces counts as missing, just like the empty one on the next line.
        EXPECT_FALSE(kind.isSatisfied("AC1", " "));
        EXPECT_FALSE(kind.isSatisfied("", "token"));
        EXPECT_TRUE(kind.isSatisfied("AC1", "token"));
        EXPECT_FALSE(kind.eitherFieldSuffices());
        EXPECT_TRUE(kind.primaryIsPublic());
        EXPECT_FALSE(kind.secondaryIsPublic());
    }
}

// The key pairs run through the fetcher with the account's two keychain items.
TEST(OwnBalanceDescriptors, keyPairsFetchWithBothItemsAndNameTheMissingOne) {
    // One row serves all four cases of its provider: the body and the address are used when both
    // items are stored, the two hints when one or both are missing.
    struct Row {
        ProviderID id;
        const char* primary;
        const char* secondary;
        std::string body;
        // Compared for equality below, so this has to be the complete address, query included.
        std::string urlPrefix;
        std::string missingPrimary;
        std::string missingSecondary;
    };
    // The bodies differ in shape, a number under two different names and a number as text, yet
    // each must come out as 5 remaining. The first value of the pair shows up in each address;
    // Vonage carries the second one there as well, in the query.
    const Row rows[] = {
        {ProviderID::plivo, "MA77", "tok", R"({"cash_credits":5})", "https://api.plivo.com/v1/Account/MA77/",
         "Paste the Auth ID.", "Add the auth token that goes with this Auth ID."},
        {ProviderID::twilio, "AC77", "tok", R"({"balance":"5"})",
         "https://api.twilio.com/2010-04-01/Accounts/AC77/Balance.json", "Paste the Account SID.",
         "Add the auth token that goes with this SID."},
        {ProviderID::vonage, "k77", "s77", R"({"value":5})",
         "https://rest.nexmo.com/account/get-balance?api_key=k77&api_secret=s77", "Paste the API key.",
         "Add the API secret that goes with this key."},
    };
    // Handed to the fetcher as its clock, so the result does not depend on when the test runs.
    const Date now = test::dateAt("2026-03-10T12:00:00Z");
    for (const Row& row : rows) {
        const std::string provider = ProviderManifest::descriptor(row.id)->displayName;
        AccountConfig account;
        // A fixed id lets the keychain item name be written out in full below. It is given in
        // capitals and expected in lower case, which pins the spelling under which stored keys are
        // found again.
        account.id = *UUID::fromString("0F2D5C44-6E1B-4B7A-9C3D-8A1E2F3B4C5D");
        account.providerID = row.id;
        account.label = "Phones";
        const std::string primaryItem = account.keychainReference();
        EXPECT_EQ(primaryItem, "tallywick.0f2d5c44-6e1b-4b7a-9c3d-8a1e2f3b4c5d");
        // The test writes both items itself, so this suffix has to match the one the fetcher
        // reads. If the two drift apart, the "both items" case fails with the hint for the
        // secondary value.
        const std::string secondaryItem = primaryItem + ".secondary";

        struct Case {
            const char* name;
            bool storePrimary;
            bool storeSecondary;
            std::optional<ProviderError> expected;
        };
        // With neither item stored the complaint is about the primary one, so the user is asked
        // for the values in the order of the pair.
        const Case cases[] = {
            {"both items", true, true, std::nullopt},
            {"no primary item", false, true, ProviderError::missingCredentials(provider, row.missingPrimary)},
            {"no secondary item", true, false, ProviderError::missingCredentials(provider, row.missingSecondary)},
            {"neither item", false, false, ProviderError::missingCredentials(provider, row.missingPrimary)},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(rawValue(row.id)) + ": " + c.name);
            // A new keychain and transport for each case, so that no stored item, queued reply or
            // request count carries over from the one before.
            auto keychain = std::make_shared<test::InMemoryKeychain>();
            auto http = std::make_shared<test::ScriptedHTTP>();
            if (c.storePrimary) {
                // The padding must be gone from the address expected for the row: " MA77" with a
                // newline has to end up as /MA77/ in the path.
                keychain->store(primaryItem, std::string(" ") + row.primary + "\n");
            }
            if (c.storeSecondary) {
                keychain->store(secondaryItem, row.secondary);
            }
            // Queued in the failing cases too. A count of 0 there then means that the fetch
            // stopped by itself, not that it had nothing to receive.
            http->enqueue(Reply::json(row.body));
            const UsageFetcher fetcher(keychain, http, std::make_shared<test::CapturingLogger>(), Environment{},
                                       nullptr);
            const FetchOutcome outcome = fetcher.fetch(account, false, RefreshReason::scheduled, std::nullopt,
                                                       std::nullopt, now, 30, std::nullopt);
            if (!c.expected) {
                // The assertion guards the snapshot reads below; the message prints the error only
                // if there is one, since the pointer may be null.
                ASSERT_TRUE(outcome.isSuccess()) << (outcome.error ? outcome.error->what() : "");
                EXPECT_EQ(outcome.snapshot->remaining, 5);
                EXPECT_EQ(outcome.snapshot->accountID, account.id);
                ASSERT_EQ(http->requestCount(), 1u);
                EXPECT_EQ(http->lastRequest().url(), row.urlPrefix);
                EXPECT_EQ(http->lastRequest().allowedHosts, ProviderManifest::descriptor(row.id)->allowedHosts);
            } else {
                // The cast gives null when there is no error or one of another type, so this has
                // to hold before the comparison dereferences it.
                ASSERT_NE(outcome.as<ProviderError>(), nullptr);
                EXPECT_EQ(*outcome.as<ProviderError>(), *c.expected);
                EXPECT_EQ(http->requestCount(), 0u);
            }
        }
    }
}

// The single-key providers through the fetcher: the stored key is used, a blank one sends nothing.
TEST(OwnBalanceDescriptors, singleKeyProvidersFetchWithTheStoredKey) {
    // The figures apply to the run with a usable key, the hint to the run with a blank one.
    struct Row {
        ProviderID id;
        std::string body;
        const char* hint;
        double used;
        std::optional<double> remaining;
    };
    // Railway reports what has been spent, so its 5 is used and nothing is known to remain. The
    // other three report what is left, so used stays 0. Fly.io's balance is in cents: 500 becomes
    // 5 dollars.
    const Row rows[] = {
        {ProviderID::railway, R"({"data":{"me":{"workspaces":[{"name":"A","customer":{"currentUsage":5}}]}}})",
         "Paste a Railway account token.", 5, std::nullopt},
        {ProviderID::flyio, R"({"data":{"organizations":{"nodes":[{"slug":"a","creditBalance":500}]}}})",
         "Paste a Fly.io access token.", 0, 5},
        {ProviderID::vastAI, R"({"credit":5})", "Paste a Vast.ai API key.", 0, 5},
        {ProviderID::brevo, R"({"plan":[{"type":"free","credits":5}]})", "Paste a Brevo v3 API key.", 0, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(rawValue(row.id));
        // No id is set here, because the key is stored under whatever reference the account itself
        // gives.
        AccountConfig account;
        account.providerID = row.id;
        account.label = "Work";
        // The second key is stored like the first, so the item exists but is blank once trimmed.
        // It must be treated as a missing credential, not sent as an empty one.
        for (const std::string key : {"key-1", " \n"}) {
            auto keychain = std::make_shared<test::InMemoryKeychain>();
            keychain->store(account.keychainReference(), key);
            auto http = std::make_shared<test::ScriptedHTTP>();
            http->enqueue(Reply::json(row.body));
            const UsageFetcher fetcher(keychain, http, std::make_shared<test::CapturingLogger>(), Environment{},
                                       nullptr);
            const FetchOutcome outcome =
                fetcher.fetch(account, false, RefreshReason::scheduled, std::nullopt, std::nullopt,
                              test::dateAt("2026-03-10T12:00:00Z"), 30, std::nullopt);
            if (key == "key-1") {
                ASSERT_TRUE(outcome.isSuccess()) << (outcome.error ? outcome.error->what() : "");
                EXPECT_EQ(outcome.snapshot->used, row.used);
                EXPECT_EQ(outcome.snapshot->remaining, row.remaining);
                EXPECT_EQ(http->lastRequest().allowedHosts, ProviderManifest::descriptor(row.id)->allowedHosts);
                EXPECT_EQ(http->requestCount(), 1u);
            } else {
                ASSERT_NE(outcome.as<ProviderError>(), nullptr);
                const std::string provider = ProviderManifest::descriptor(row.id)->displayName;
                // The provider name comes from the descriptor, so the error has to carry the
                // display name the user sees, along with the hint for this provider.
                EXPECT_EQ(*outcome.as<ProviderError>(), ProviderError::missingCredentials(provider, row.hint));
                EXPECT_EQ(http->requestCount(), 0u);
            }
        }
    }
}

} // namespace
} // namespace tw
