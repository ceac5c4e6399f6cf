// The four sales providers as the manifest serves them, and one fetch of each through the fetcher
// with its keys in the keychain and its settings in the account's overrides.
#include "Config/AccountConfig.hpp"
#include "Foundation/TimeZone.hpp"
#include "HostAPI/NullLogger.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Providers/UsageFetcher.hpp"
#include "Support/DescriptorChecks.hpp"
#include "Support/FetcherTest.hpp"
#include "Support/InMemoryKeychain.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/ProviderErrorPrinter.hpp"
#include "Support/ScriptedHTTP.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::Reply;

// Compares the manifest's descriptors for WooCommerce, Shopify, RevenueCat and Gumroad with a
// table, then runs fetches that show how keys and settings turn into requests. The fetch tests
// store keys in the keychain, put settings into the account's overrides, queue replies in the
// order they will be asked for, and read back the recorded requests. WooCommerce and Shopify take
// their host from the account, so their tests look closely at host names and allow-lists. Refused
// fetches are followed by a request count that must not have grown.
struct DescriptorRow {
    ProviderID id;
    const char* displayName;
    // One title means a single key, two mean a key pair. The first test derives its expectations
    // about the credential kind from this size, so the list must hold exactly the fields the
    // descriptor shows.
    std::vector<std::string> fieldTitles;
    std::vector<std::string> placeholders;
    std::vector<std::string> allowedHosts;
    // Names the override that holds the account's own host; without a value, the hosts in
    // allowedHosts are the only ones.
    std::optional<std::string> hostFromOverrideKey;
    bool complains;
    const char* strategyID;
    const char* strategyName;
    uint32_t accentHex;
    const char* symbolName;
    const char* docCheckedAt;
    std::vector<std::string> endpoints;
    const char* caveat;
};

// WooCommerce lists no allowed host because each store has its own address, which comes from the
// store override. Shopify has both a fixed domain and the shop override, and is the only row
// expected to carry a credential complaint. Endpoints are compared as written, with
// your-store.example and {project_id} standing in for the account's values.
const DescriptorRow expectedDescriptors[] = {
    {ProviderID::woocommerce,
     "WooCommerce",
     {"Consumer key", "Consumer secret"},
     {"ck_…", "cs_…"},
     {},
     "store",
     false,
     "woocommerce.sales-report",
     "Sales report",
     0x7F54B3,
     "storefront",
     "2026-09-17",
     {"GET https://your-store.example/wp-json/wc/v3/reports/sales"},
     "Runs on your own store's address, typed beside the keys. Reported in the store's own currency, which you set in "
     "Advanced, and nothing is converted."},
    {ProviderID::shopify,
     "Shopify",
     {"Admin API access token", "Shop domain"},
     {"shpat_…", "your-shop.myshopify.com"},
     {"myshopify.com"},
     "shop",
     true,
     "shopify.shopifyql-sales",
     "ShopifyQL sales",
     0x5A863E,
     "bag.fill",
     "2026-09-17",
     {"POST https://your-shop.myshopify.com/admin/api/2026-07/graphql.json"},
     "Reported in the shop's own currency, and totalled with other accounts in that same currency. Nothing is "
     "converted. The token needs the read_analytics scope."},
    {ProviderID::revenuecat,
     "RevenueCat",
     {"V2 secret API key"},
     {"sk_…"},
     {"api.revenuecat.com"},
     std::nullopt,
     false,
     "revenuecat.revenue-metric",
     "Revenue metric",
     0xF2545B,
     "cat",
     "2026-09-16",
     {"GET https://api.revenuecat.com/v2/projects",
      "GET https://api.revenuecat.com/v2/projects/{project_id}/metrics/revenue",
      "GET https://api.revenuecat.com/v2/projects/{project_id}/metrics/overview"},
     "Proceeds, so after tax and the store's commission. Today's figure is partial until the day closes."},
    {ProviderID::gumroad,
     "Gumroad",
     {"Access token"},
     {"Paste the Gumroad access token"},
     {"api.gumroad.com"},
     std::nullopt,
     false,
     "gumroad.sales-summary",
     "Sales summary",
     0xFF90E8,
     "cart.fill",
     "2026-09-18",
     {"GET https://api.gumroad.com/v2/sales/summary"},
     "Net of refunds, and always in US dollars: Gumroad settles sellers in dollars whatever the buyer paid in."},
};

TEST(SalesDescriptors, asTheManifestServesThem) {
    for (const DescriptorRow& row : expectedDescriptors) {
        SCOPED_TRACE(row.displayName);
        const ProviderDescriptor* d = ProviderManifest::descriptor(row.id);
        // Fatal, since the lines below dereference the pointer; a missing provider therefore ends
        // the test before the remaining rows.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->displayName, row.displayName);
        EXPECT_EQ(d->unit, UsageUnit::usd);
        EXPECT_EQ(d->ledgerSide, LedgerSide::revenue);
        EXPECT_EQ(d->source, SourceKind::api);
        // The two kinds exclude each other, so one flag settles three checks: with two titles the
        // credential must be a pair whose halves are both required, with one title it must be a
        // plain key.
        const bool pair = row.fieldTitles.size() == 2;
        EXPECT_EQ(d->credentialKind.isApiKeyPair(), pair);
        EXPECT_EQ(d->credentialKind.isApiKey(), !pair);
        EXPECT_EQ(d->credentialKind.bothRequired(), pair);
        std::vector<std::string> titles;
        std::vector<std::string> placeholders;
        // The primary field comes first, as in the table, because the collected vectors are
        // compared in order. A single-key provider has no secondary field, so that entry is
        // skipped and one title is left.
        for (const std::optional<CredentialField>& field :
             {d->credentialKind.primaryField(), d->credentialKind.secondaryField()}) {
            if (field) {
                titles.push_back(field->title);
                placeholders.push_back(field->placeholder);
                EXPECT_FALSE(field->optional);
                EXPECT_FALSE(field->steps.empty());
                EXPECT_FALSE(field->help.empty());
            }
        }
        EXPECT_EQ(titles, row.fieldTitles);
        EXPECT_EQ(placeholders, row.placeholders);
        // A missing link turns into an empty text, which fails the prefix check.
        EXPECT_TRUE(d->credentialKind.primaryField()->obtainURL.value_or("").starts_with("https://"));
        EXPECT_EQ(d->allowedHosts, row.allowedHosts);
        EXPECT_EQ(d->hostFromOverrideKey, row.hostFromOverrideKey);
        EXPECT_EQ(d->credentialComplaint.has_value(), row.complains);
        EXPECT_EQ(d->minimumRefreshInterval, 900);
        EXPECT_TRUE(d->reportsWindowAsRange);
        EXPECT_EQ(d->accentHex, row.accentHex);
        EXPECT_EQ(d->symbolName, row.symbolName);
        EXPECT_EQ(d->docCheckedAt, row.docCheckedAt);
        EXPECT_TRUE(d->docURL.starts_with("https://"));
        // WooCommerce is the one provider here without a fixed dashboard link, in line with its
        // having no fixed host.
        EXPECT_EQ(d->dashboardURL.has_value(), row.id != ProviderID::woocommerce);
        test::expectEndpoints(*d, row.endpoints);
        EXPECT_EQ(d->caveat, row.caveat);
        test::expectOneStrategy(*d, row.strategyID, row.strategyName);
    }
    // The Shopify steps name every scope the two reads need.
    const std::vector<std::string> steps =
        ProviderManifest::descriptor(ProviderID::shopify)->credentialKind.primaryField()->steps;
    // Index 2 is the third step. With at(), a shortened list raises an exception that fails the
    // test, where plain indexing would read past the end.
    EXPECT_EQ(steps.at(2), "Tick read_reports, read_analytics and read_orders, then save.");
}

// Each provider once through the fetcher: keys from the account's keychain items, settings from its
// overrides, hosts from the descriptor plus the account's own.
class SalesThroughTheFetcher : public test::FetcherTest {
protected:
    // Noon UTC on 18 September 2026 is the current time for these fetches; the dated Shopify row
    // below carries that same day and so counts as today.
    SalesThroughTheFetcher()
        : FetcherTest(test::dateAt("2026-09-18T12:00:00Z"), "5C1E8B2A-3D4F-4A6B-9C8D-7E6F5A4B3C2D", "Shop") {}

    static ProviderError errorOf(const FetchOutcome& outcome) {
        EXPECT_NE(outcome.as<ProviderError>(), nullptr);
        return outcome.as<ProviderError>() ? *outcome.as<ProviderError>() : ProviderError::notAvailable("", "");
    }
};

TEST_F(SalesThroughTheFetcher, wooCommerceOnTheStoreHostItNames) {
    // The store text has blanks, an upper-case scheme, mixed case and a trailing slash, and must
    // end up as the bare host shop.example.com. The currency likewise comes back in capitals.
    const AccountConfig config =
        account(ProviderID::woocommerce, {{"store", " HTTPS://Shop.Example.com/ "}, {"currency", "gbp"}});
    keychain->store(config.keychainReference(), " ck_1 ").store(config.secondaryKeychainReference(), "cs_2\n");
    http->enqueue(Reply::json(R"([{"net_sales":"40.00","total_orders":2}])"));
    const FetchOutcome outcome = fetch(config);
    ASSERT_TRUE(outcome.isSuccess());
    // The reply gives net_sales as the text "40.00", so this also shows that amounts in quotes are
    // read as numbers.
    EXPECT_EQ(outcome.snapshot->used, 40);
    EXPECT_EQ(outcome.snapshot->spendSummary->currencyCode, "GBP");
    const test::RecordedRequest sent = http->lastRequest();
    EXPECT_FALSE(sent.refused);
    EXPECT_EQ(sent.request.url.host(), "shop.example.com");
    // The descriptor adds no host of its own, so the list holds the account's store and nothing
    // else.
    EXPECT_EQ(sent.allowedHosts, std::vector<std::string>{"shop.example.com"});
    // HTTP Basic authentication joins the two halves with a colon and encodes them in base64. The
    // input is ck_1:cs_2, so the blanks stored around each half have been removed first.
    EXPECT_EQ(sent.header("Authorization"), "Basic Y2tfMTpjc18y");

    // A missing second half gets its own hint, a store text without a host says what cannot be read;
    // neither sends anything.
    keychain->store(config.secondaryKeychainReference(), " ");
    // A half made only of blanks counts as missing, and the hint asks for the secret in
    // particular, since the consumer key is present.
    EXPECT_EQ(errorOf(fetch(config)),
              ProviderError::missingCredentials("WooCommerce", "Paste the consumer secret as well. Both halves are "
                                                               "needed."));
    keychain->store(config.secondaryKeychainReference(), "cs_2");
    // A space cannot be part of a host name. The message quotes the text as typed, so the user can
    // see which value to correct.
    const AccountConfig hostless = account(ProviderID::woocommerce, {{"store", "my shop"}});
    keychain->store(hostless.keychainReference(), "ck_1");
    EXPECT_EQ(errorOf(fetch(hostless)),
              ProviderError::missingSetting("WooCommerce", "“my shop” cannot be read as a host name. Type the address "
                                                           "as in shop.example.com. Change Store address in Settings, "
                                                           "Accounts, Edit."));
    keychain->store(config.keychainReference(), "\n");
    EXPECT_TRUE(errorOf(fetch(config)).isMissingCredentials());
    // The single request is the successful one at the top; the three refused fetches after it
    // added none.
    EXPECT_EQ(http->requestCount(), 1u);
}

TEST_F(SalesThroughTheFetcher, shopifyOnlyOnTheShopHost) {
    const AccountConfig config = account(ProviderID::shopify, {{"shop", "MyShop.myshopify.com"}});
    keychain->store(config.keychainReference(), "shpat_stored\n");
    // A Shopify fetch makes two reads, sales first and orders second, so the replies have to be
    // queued in that order.
    http->enqueue(
        Reply::json(R"({"data":{"shopifyqlQuery":{"tableData":{"rows":[{"day":"2026-09-18","net_sales":3}]}}}})"));
    http->enqueue(Reply::json(R"({"data":{"orders":{"nodes":[]}}})"));
    const FetchOutcome outcome = fetch(config);
    ASSERT_TRUE(outcome.isSuccess());
    EXPECT_EQ(outcome.snapshot->spendSummary->todayValue, 3);
    for (const test::RecordedRequest& sent : http->requests()) {
        EXPECT_FALSE(sent.refused);
        EXPECT_EQ(sent.request.url.host(), "myshop.myshopify.com");
        // The descriptor's hosts come first and the account's shop is appended in lower case. The
        // loop checks both reads, so the orders request is held to the same host and token as the
        // sales request.
        EXPECT_EQ(sent.allowedHosts, (std::vector<std::string>{"myshopify.com", "myshop.myshopify.com"}));
        EXPECT_EQ(sent.header("X-Shopify-Access-Token"), "shpat_stored");
    }

    // Without an override the second keychain value names the shop.
    const AccountConfig keyed = account(ProviderID::shopify);
    // At this point the account has a token but neither an override nor a second keychain value,
    // so the fetch stops at the missing domain without using a reply.
    keychain->store(keyed.keychainReference(), "shpat_stored");
    EXPECT_EQ(errorOf(fetch(keyed)),
              ProviderError::missingSetting("Shopify", "the shop's domain is not set. Add its myshopify.com address as "
                                                       "Shop domain in Settings, Accounts, Edit."));
    keychain->store(keyed.secondaryKeychainReference(), "other.myshopify.com");
    http->enqueue(Reply::json(R"({"data":{"shopifyqlQuery":{"tableData":{"rows":[{"net_sales":3}]}}}})"));
    // The orders read fails, yet the fetch still succeeds: sales alone are enough for a snapshot.
    http->enqueue(Reply::status(500));
    ASSERT_TRUE(fetch(keyed).isSuccess());
    EXPECT_EQ(http->lastRequest().request.url.host(), "other.myshopify.com");
    // Two requests from the first fetch and two from this one; the attempt without a domain sent
    // none.
    EXPECT_EQ(http->requestCount(), 4u);

    // A shop text whose host part names another host: the fetcher's allow-list would admit that host,
    // so it is the strategy's own check that keeps the token home.
    const AccountConfig evil = account(ProviderID::shopify, {{"shop", "evil.example#.myshopify.com"}});
    keychain->store(evil.keychainReference(), "shpat_stored");
    // In a URL, # starts the fragment, so the host here is evil.example although the text ends in
    // .myshopify.com. A check on the ending of the raw text alone would accept it.
    EXPECT_EQ(UsageFetcher::allowedHosts(*ProviderManifest::descriptor(ProviderID::shopify), evil),
              (std::vector<std::string>{"myshopify.com", "evil.example"}));
    EXPECT_TRUE(errorOf(fetch(evil)).isMissingSetting());
    // Still four: the shop text is rejected before a request carrying the token is made.
    EXPECT_EQ(http->requestCount(), 4u);
}

TEST_F(SalesThroughTheFetcher, oneKeyProviders) {
    struct Row {
        ProviderID provider;
        std::map<std::string, std::string> overrides;
        std::vector<std::string> bodies;
        const char* blankHint;
    };
    // Each row queues one body per expected request, in order. RevenueCat gets its project from
    // the override and needs three. The window value of 10 comes from its first body, and for
    // Gumroad from 1000 net cents.
    const Row rows[] = {
        {ProviderID::revenuecat,
         {{"project", "proj_1"}},
         {R"({"value":10})", R"({"value":2})", R"({"metrics":[]})"},
         "Paste a RevenueCat v2 secret API key."},
        {ProviderID::gumroad, {}, {R"({"success":true,"net_cents":1000})"}, "Paste a Gumroad access token."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(rawValue(row.provider));
        // A new script for each row starts the request count at zero, so it can be compared with
        // the number of bodies directly. The fetcher holds its own pointer and must be given the
        // new object too, or the test would read a script that nobody uses.
        http = std::make_shared<test::ScriptedHTTP>();
        fetcher.http = http;
        const AccountConfig config = account(row.provider, row.overrides);
        keychain->store(config.keychainReference(), " key_stored\n");
        for (const std::string& body : row.bodies) {
            http->enqueue(Reply::json(body));
        }
        const FetchOutcome outcome = fetch(config);
        ASSERT_TRUE(outcome.isSuccess());
        EXPECT_EQ(outcome.snapshot->accountID, config.id);
        EXPECT_EQ(outcome.snapshot->spendSummary->windowValue, 10);
        EXPECT_EQ(http->requestCount(), row.bodies.size());
        for (const test::RecordedRequest& sent : http->requests()) {
            EXPECT_FALSE(sent.refused);
            // The key travels once: as a bearer token, or as Gumroad's query item.
            const bool inQuery = sent.url().find("access_token=key_stored") != std::string::npos;
            // Together the two checks demand exactly one place for the key: Gumroad has it in the
            // query and no Authorization header, RevenueCat the reverse. The searched text also
            // shows the key trimmed.
            EXPECT_EQ(inQuery, row.provider == ProviderID::gumroad);
            EXPECT_EQ(sent.header("Authorization").has_value(), !inQuery);
        }

        keychain->store(config.keychainReference(), " \n ");
        // The name in the error is taken from the descriptor, so the message and the manifest must
        // agree on what the provider is called.
        EXPECT_EQ(errorOf(fetch(config)), ProviderError::missingCredentials(
                                              ProviderManifest::descriptor(row.provider)->displayName, row.blankHint));
        // Unchanged since the successful fetch, so the blank key was refused before sending.
        EXPECT_EQ(http->requestCount(), row.bodies.size());
    }
}

} // namespace
} // namespace tw
