// Scraping and search credits: Apify, Bright Data, Scrapfly, ScrapingBee, SerpApi and Tavily.
#include "Providers/Apify/ApifyDescriptor.hpp"
#include "Providers/BrightData/BrightDataDescriptor.hpp"
#include "Providers/Scrapfly/ScrapflyDescriptor.hpp"
#include "Providers/ScrapingBee/ScrapingBeeDescriptor.hpp"
#include "Providers/SerpApi/SerpApiDescriptor.hpp"
#include "Providers/Tavily/TavilyDescriptor.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/Balances/BalanceFetch.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

using test::dateAt;
using test::ExpectedBalance;
using test::identity;
using test::providerFixture;
using test::window;

ProviderError missing(const char* provider, const char* field) {
    return ProviderError::parseFailed(provider, std::string(field) + " was missing or not a number");
}

TEST(ApifyDescriptor, monthlySpendAgainstTheCeiling) {
    test::expectReadings(
        ApifyDescriptor::descriptor(),
        {
            {"recorded", providerFixture("Apify", "limits.json"),
             ExpectedBalance()
                 .used(12.75)
                 .limit(49)
                 .remaining(36.25)
                 .unit(UsageUnit::usd)
                 .windows({window("seats", "Team seats", 2, 3, UsageUnit::requests)})},
            {"no ceiling", R"({"data":{"current":{"monthlyUsageUsd":30}}})",
             ExpectedBalance().used(30).remaining(0).unit(UsageUnit::usd)},
            {"past the ceiling", R"({"data":{"current":{"monthlyUsageUsd":30},"limits":{"maxMonthlyUsageUsd":20}}})",
             ExpectedBalance().used(30).limit(20).remaining(0).unit(UsageUnit::usd)},
            {"no seats", R"({"data":{"current":{"monthlyUsageUsd":"1.5"},"limits":{"maxTeamAccountSeatCount":0}}})",
             ExpectedBalance().used(1.5).remaining(0).unit(UsageUnit::usd)},
            {"seat count missing",
             R"({"data":{"current":{"monthlyUsageUsd":0},"limits":{"maxTeamAccountSeatCount":5}}})",
             ExpectedBalance()
                 .used(0)
                 .remaining(0)
                 .unit(UsageUnit::usd)
                 .windows({window("seats", "Team seats", 0, 5, UsageUnit::requests)})},
            {"overflowing", R"({"data":{"current":{"monthlyUsageUsd":-1e308},"limits":{"maxMonthlyUsageUsd":1e308}}})",
             ProviderError::parseFailed("Apify", "the figures were too large to read")},
            {"no spend", R"({"data":{"limits":{"maxMonthlyUsageUsd":49}}})",
             missing("Apify", "data.current.monthlyUsageUsd")},
            {"data is a list", R"({"data":[{"current":{"monthlyUsageUsd":1}}]})",
             missing("Apify", "data.current.monthlyUsageUsd")},
        });
}

TEST(BrightDataDescriptor, pendingShownBesideTheBalance) {
    const auto pending = [](double amount, const char* plan) {
        return ExpectedBalance()
            .remaining(50)
            .unit(UsageUnit::usd)
            .identity(identity(std::nullopt, std::nullopt, plan))
            .windows({window("pending", "Due next cycle", amount, std::nullopt, UsageUnit::usd)});
    };
    test::expectReadings(
        BrightDataDescriptor::descriptor(),
        {
            {"recorded", providerFixture("BrightData", "balance.json"),
             ExpectedBalance()
                 .remaining(120.4)
                 .unit(UsageUnit::usd)
                 .identity(identity(std::nullopt, std::nullopt, "$7.50 due next cycle"))
                 .windows({window("pending", "Due next cycle", 7.5, std::nullopt, UsageUnit::usd)})},
            {"nothing pending", R"({"balance":50,"pending_balance":0})",
             ExpectedBalance().remaining(50).unit(UsageUnit::usd)},
            {"pending unreadable", R"({"balance":50,"pending_balance":"soon"})",
             ExpectedBalance().remaining(50).unit(UsageUnit::usd)},
            // Two decimals as printf writes them: an exact binary tie goes to even.
            {"a tie", R"({"balance":50,"pending_balance":0.125})", pending(0.125, "$0.12 due next cycle")},
            {"thousands are not grouped", R"({"balance":50,"pending_balance":1234.5})",
             pending(1234.5, "$1234.50 due next cycle")},
            {"missing", R"({"pending_balance":7.5})", missing("Bright Data", "balance")},
        });
}

TEST(ScrapflyDescriptor, scrapeQuotaWithThePoolsBeside) {
    const auto scrape = [](const char* inner) {
        return std::string(R"({"subscription":{"usage":{"scrape":)") + inner + "}}}";
    };
    test::expectReadings(
        ScrapflyDescriptor::descriptor(),
        {
            // The period end is written "yyyy-MM-dd HH:mm:ss" in UTC.
            {"recorded", providerFixture("Scrapfly", "account.json"),
             ExpectedBalance()
                 .used(100)
                 .limit(1000)
                 .remaining(900)
                 .unit(UsageUnit::credits)
                 .resetsAt(dateAt("2026-10-01T00:00:00Z"))
                 .identity(identity(std::nullopt, std::nullopt, "Pro"))
                 .windows({window("schedule", "Schedules", 2, 10, UsageUnit::requests),
                           window("spider", "Spiders", 0, 5, UsageUnit::requests),
                           window("concurrency", "Concurrency", 3, 20, UsageUnit::requests)})},
            // The service's own figure is kept, not limit minus current.
            {"remaining as reported", scrape(R"({"limit":1000,"current":100,"remaining":400})"),
             ExpectedBalance().used(100).limit(1000).remaining(400).identity(
                 identity(std::nullopt, std::nullopt, std::nullopt))},
            {"overdrawn", scrape(R"({"limit":1000,"current":1200})"),
             ExpectedBalance().used(1200).limit(1000).remaining(0).identity(
                 identity(std::nullopt, std::nullopt, std::nullopt))},
            {"period end in RFC 3339",
             R"({"subscription":{"period":{"end":"2026-10-01T02:00:00+02:00"},"usage":{"scrape":{"limit":10}}}})",
             ExpectedBalance()
                 .used(0)
                 .limit(10)
                 .remaining(10)
                 .resetsAt(dateAt("2026-10-01T00:00:00Z"))
                 .identity(identity(std::nullopt, std::nullopt, std::nullopt))},
            {"period end unreadable",
             R"({"subscription":{"period":{"end":"next month"},"usage":{"scrape":{"limit":10},)"
             R"("schedule":{"limit":0},"spider":{"limit":-1}}}})",
             ExpectedBalance().used(0).limit(10).remaining(10).identity(
                 identity(std::nullopt, std::nullopt, std::nullopt))},
            {"no subscription", R"({"account":{}})", missing("Scrapfly", "subscription.usage.scrape.limit")},
            {"no limit", scrape(R"({"current":1})"), missing("Scrapfly", "subscription.usage.scrape.limit")},
        });
}

TEST(ScrapingBeeDescriptor, creditsGrantedThisCycle) {
    test::expectReadings(ScrapingBeeDescriptor::descriptor(),
                         {
                             {"recorded", providerFixture("ScrapingBee", "usage.json"),
                              ExpectedBalance()
                                  .used(4210)
                                  .limit(150000)
                                  .remaining(145790)
                                  .resetsAt(dateAt("2026-10-03T12:00:00Z"))
                                  .windows({window("concurrency", "Concurrency", 2, 10, UsageUnit::requests)})},
                             {"overdrawn, renewal unreadable",
                              R"({"max_api_credit":1000,"used_api_credit":1500,"renewal_subscription_date":"soon"})",
                              ExpectedBalance().used(1500).limit(1000).remaining(0)},
                             {"missing", R"({"used_api_credit":5})", missing("ScrapingBee", "max_api_credit")},
                         });
}

TEST(SerpApiDescriptor, searchesLeftThisCycle) {
    test::expectReadings(SerpApiDescriptor::descriptor(),
                         {
                             // A bare renewal day is the start of that day where the user is (London in this test).
                             {"recorded", providerFixture("SerpApi", "account.json"),
                              ExpectedBalance()
                                  .used(120)
                                  .limit(5000)
                                  .remaining(4880)
                                  .unit(UsageUnit::requests)
                                  .resetsAt(dateAt("2026-10-01T00:00:00+01:00"))
                                  .identity(identity("search@acme.example", std::nullopt, "Developer Plan"))
                                  .windows({window("hourly", "This hour", 7, 1000, UsageUnit::requests)})},
                             // Used is the service's count, never the allowance minus what is left.
                             {"no usage figure",
                              R"({"searches_per_month":100,"total_searches_left":40,"account_rate_limit_per_hour":0})",
                              ExpectedBalance()
                                  .used(0)
                                  .limit(100)
                                  .remaining(40)
                                  .unit(UsageUnit::requests)
                                  .identity(identity(std::nullopt, std::nullopt, std::nullopt))},
                             {"missing", R"({"searches_per_month":100})", missing("SerpApi", "total_searches_left")},
                         });
}

TEST(TavilyDescriptor, planCreditsWithTheKeyBeside) {
    test::expectReadings(
        TavilyDescriptor::descriptor(),
        {
            {"recorded", providerFixture("Tavily", "usage.json"),
             ExpectedBalance()
                 .used(1200)
                 .limit(15000)
                 .remaining(13800)
                 .identity(identity(std::nullopt, std::nullopt, "Bootstrap"))
                 .windows({window("key-usage", "This key", 150, 500, UsageUnit::credits)})},
            {"unused key, no plan name", R"({"account":{"plan_usage":10,"plan_limit":100},"key":{"usage":0}})",
             ExpectedBalance().used(10).limit(100).remaining(90).windows(
                 {window("key-usage", "This key", 0, std::nullopt, UsageUnit::credits)})},
            {"past the limit", R"({"account":{"plan_usage":120,"plan_limit":100,"current_plan":"Researcher"}})",
             ExpectedBalance().used(120).limit(100).remaining(0).identity(
                 identity(std::nullopt, std::nullopt, "Researcher"))},
            {"huge", R"({"account":{"plan_usage":1e300}})", ExpectedBalance().used(1e300).remaining(0)},
            {"missing", R"({"account":{"plan_limit":100}})", missing("Tavily", "account.plan_usage")},
        });
}

} // namespace
} // namespace tw
