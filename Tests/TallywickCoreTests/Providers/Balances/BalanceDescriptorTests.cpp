// The credit and quota providers as the manifest serves them.
#include "Providers/ProviderManifest.hpp"
#include "Support/DescriptorChecks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

// Compares the manifest's descriptor for each credit or quota provider with a table written out by
// hand. A row holds what differs between providers, while the loop body asserts what they share,
// so a provider that breaks a shared rule needs that rule moved into the table. No fetch is made
// here: only descriptor data is read. Fatal assertions guard each pointer, optional and index
// before it is used, and the first one that fails ends the test for the remaining rows too.
TEST(BalanceDescriptors, asTheManifestServesThem) {
    struct Row {
        ProviderID id;
        const char* displayName;
        UsageUnit unit;
        // Compared with the descriptor's minimumRefreshInterval. It is 300 for all rows but Bright
        // Data and IPinfo, which have 600.
        double floor;
        const char* host;
        const char* strategyID;
        const char* strategyName;
    };
    // Strategy IDs are spelled out rather than built from the provider ID, as they do not follow
    // one pattern: brightData has bright-data.balance, and the last two rows do not end in
    // .balance at all.
    const Row rows[] = {
        {ProviderID::digitalocean, "DigitalOcean", UsageUnit::usd, 300, "api.digitalocean.com", "digitalocean.balance",
         "Balance API"},
        {ProviderID::linode, "Linode", UsageUnit::usd, 300, "api.linode.com", "linode.balance", "Balance API"},
        {ProviderID::vultr, "Vultr", UsageUnit::usd, 300, "api.vultr.com", "vultr.balance", "Balance API"},
        {ProviderID::bunny, "bunny.net", UsageUnit::usd, 300, "api.bunny.net", "bunny.balance", "Balance API"},
        {ProviderID::apify, "Apify", UsageUnit::usd, 300, "api.apify.com", "apify.balance", "Balance API"},
        {ProviderID::brightData, "Bright Data", UsageUnit::usd, 600, "api.brightdata.com", "bright-data.balance",
         "Balance API"},
        {ProviderID::scrapfly, "Scrapfly", UsageUnit::credits, 300, "api.scrapfly.io", "scrapfly.balance",
         "Balance API"},
        {ProviderID::scrapingbee, "ScrapingBee", UsageUnit::credits, 300, "app.scrapingbee.com", "scrapingbee.balance",
         "Balance API"},
        {ProviderID::serpapi, "SerpApi", UsageUnit::requests, 300, "serpapi.com", "serpapi.balance", "Balance API"},
        {ProviderID::tavily, "Tavily", UsageUnit::credits, 300, "api.tavily.com", "tavily.balance", "Balance API"},
        {ProviderID::emailable, "Emailable", UsageUnit::requests, 300, "api.emailable.com", "emailable.balance",
         "Balance API"},
        {ProviderID::hunter, "Hunter", UsageUnit::requests, 300, "api.hunter.io", "hunter.balance", "Balance API"},
        {ProviderID::neverbounce, "NeverBounce", UsageUnit::requests, 300, "api.neverbounce.com", "neverbounce.balance",
         "Balance API"},
        {ProviderID::zerobounce, "ZeroBounce", UsageUnit::requests, 300, "api.zerobounce.net", "zerobounce.balance",
         "Balance API"},
        {ProviderID::mailersend, "MailerSend", UsageUnit::requests, 300, "api.mailersend.com", "mailersend.balance",
         "Balance API"},
        {ProviderID::telnyx, "Telnyx", UsageUnit::usd, 300, "api.telnyx.com", "telnyx.balance", "Balance API"},
        {ProviderID::currencyapi, "CurrencyAPI", UsageUnit::requests, 300, "api.currencyapi.com", "currencyapi.balance",
         "Balance API"},
        {ProviderID::ipinfo, "IPinfo", UsageUnit::requests, 600, "ipinfo.io", "ipinfo.balance", "Balance API"},
        {ProviderID::twelveData, "Twelve Data", UsageUnit::requests, 300, "api.twelvedata.com", "twelve-data.balance",
         "Balance API"},
        {ProviderID::contextDev, "context.dev", UsageUnit::credits, 300, "api.context.dev", "context-dev.org-usage",
         "Organisation usage API"},
        {ProviderID::firecrawl, "Firecrawl", UsageUnit::credits, 300, "api.firecrawl.dev",
         "firecrawl.team-credit-usage", "Team credit usage API"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(rawValue(row.id));
        const ProviderDescriptor* d = ProviderManifest::descriptor(row.id);
        ASSERT_NE(d, nullptr) << "not in the manifest";
        EXPECT_EQ(d->id, row.id);
        EXPECT_EQ(d->displayName, row.displayName);
        EXPECT_EQ(d->unit, row.unit);
        EXPECT_EQ(d->minimumRefreshInterval, row.floor);
        // Comparing with a one-element list means that a second allowed host fails as well as a
        // wrong one.
        EXPECT_EQ(d->allowedHosts, std::vector<std::string>{row.host});
        test::expectOneStrategy(*d, row.strategyID, row.strategyName);

        // What every one of them shares: one pasted key, on the cost side, read from an API, never
        // asked for a date range, with no host of the account's own.
        EXPECT_EQ(d->ledgerSide, LedgerSide::cost);
        EXPECT_EQ(d->source, SourceKind::api);
        // The key kind is settled before the field is read, so a provider that wants a pair of
        // keys stops here with a clear failure.
        ASSERT_TRUE(d->credentialKind.isApiKey());
        const std::optional<CredentialField> field = d->credentialKind.primaryField();
        ASSERT_TRUE(field.has_value());
        EXPECT_FALSE(field->optional);
        EXPECT_TRUE(field->obtainURL.has_value());
        EXPECT_FALSE(field->steps.empty());
        EXPECT_TRUE(d->dashboardURL.has_value());
        EXPECT_FALSE(d->reportsWindowAsRange);
        EXPECT_FALSE(d->hostFromOverrideKey.has_value());
        EXPECT_FALSE(d->credentialComplaint.has_value());
        // Must be fatal, since the next line reads element 0.
        ASSERT_EQ(d->endpoints.size(), 1u);
        EXPECT_EQ(d->endpoints[0].url.rfind(std::string("https://") + row.host + "/", 0), 0u) << d->endpoints[0].url;
    }
}

} // namespace
} // namespace tw
