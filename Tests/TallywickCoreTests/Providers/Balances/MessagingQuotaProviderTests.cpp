// Messaging and data-API quotas: MailerSend, Telnyx, CurrencyAPI, IPinfo and Twelve Data.
#include "Providers/CurrencyAPI/CurrencyAPIDescriptor.hpp"
#include "Providers/IPinfo/IPinfoDescriptor.hpp"
#include "Providers/MailerSend/MailerSendDescriptor.hpp"
#include "Providers/Telnyx/TelnyxDescriptor.hpp"
#include "Providers/TwelveData/TwelveDataDescriptor.hpp"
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

// Checks how five descriptors turn a JSON body into used, limit and remaining figures, or into a
// parse failure. Each test is a table for expectReadings, pairing a body with an ExpectedBalance
// or a ProviderError. Four of the providers count requests and Telnyx reports money. Where the
// service gives only two of the three figures the third is worked out, without stopping at zero,
// and a missing or unlimited cap gives no limit and 0 remaining. Secondary figures, such as grace
// requests or the current minute, become named windows beside the main reading.
constexpr UsageUnit requests = UsageUnit::requests;

// The field is given by its path in the body, such as quotas.month.used, so each failing case also
// fixes which figure the provider insists on.
ProviderError missing(const char* provider, const char* field) {
    return ProviderError::parseFailed(provider, std::string(field) + " was missing or not a number");
}

TEST(MailerSendDescriptor, requestsLeftInThePeriod) {
    // Used is the quota less what remains: 100000 - 99872 = 128. Without "remaining" the whole
    // quota counts as left, and a reset text that is no date gives no reset time. In the
    // overflowing case 1e308 - (-1e308) passes the largest double, about 1.8e308, so the result is
    // checked as well as the two inputs.
    test::expectReadings(MailerSendDescriptor::descriptor(),
                         {
                             {"recorded", providerFixture("MailerSend", "quota.json"),
                              ExpectedBalance().used(128).limit(100000).remaining(99872).unit(requests).resetsAt(
                                  dateAt("2026-09-17T00:00:00Z"))},
                             {"nothing used yet", R"({"quota":"100","reset":"tomorrow"})",
                              ExpectedBalance().used(0).limit(100).remaining(100).unit(requests)},
                             // More left than the quota reads as a negative count, as reported.
                             {"more left than the quota", R"({"quota":100,"remaining":120})",
                              ExpectedBalance().used(-20).limit(100).remaining(120).unit(requests)},
                             // A count beyond any number cannot be stored or shown.
                             {"overflowing", R"({"quota":1e308,"remaining":-1e308})",
                              ProviderError::parseFailed("MailerSend", "the figures were too large to read")},
                             {"missing", R"({"remaining":5})", missing("MailerSend", "quota")},
                         });
}

TEST(TelnyxDescriptor, availableCreditInTheAccountsCurrency) {
    const auto pending = [](double amount) {
        return std::vector<NamedWindow>{window("pending", "Pending charges", amount, std::nullopt, UsageUnit::usd)};
    };
    // Available credit is read first and "balance" stands in when it is absent, but a credit limit
    // alone is not enough. The figures come from "data" if that is an object, otherwise from the
    // top level. The currency code is put in capitals for the plan line. A code that is not text
    // counts as USD, and a pending amount of 0 gives no window.
    test::expectReadings(
        TelnyxDescriptor::descriptor(),
        {
            {"recorded", providerFixture("Telnyx", "balance.json"),
             ExpectedBalance()
                 .remaining(400)
                 .unit(UsageUnit::usd)
                 .identity(identity(std::nullopt, std::nullopt, "USD"))
                 .windows(pending(10))},
            // Another currency is never shown as dollars; figures may sit at the top.
            {"at the top, balance only, euros", R"({"balance":"12.5","currency":"eur","pending":0})",
             ExpectedBalance()
                 .remaining(12.5)
                 .unit(UsageUnit::credits)
                 .identity(identity(std::nullopt, std::nullopt, "EUR"))},
            {"pending in another currency", R"({"data":{"available_credit":3,"currency":"GBP","pending":5}})",
             ExpectedBalance()
                 .remaining(3)
                 .unit(UsageUnit::credits)
                 .identity(identity(std::nullopt, std::nullopt, "GBP"))
                 .windows(pending(5))},
            {"data that is no object", R"({"data":[1],"available_credit":2,"currency":7})",
             ExpectedBalance().remaining(2).unit(UsageUnit::usd).identity(identity(std::nullopt, std::nullopt, "USD"))},
            {"neither figure", R"({"data":{"credit_limit":"100.00"}})", missing("Telnyx", "available_credit")},
        });
}

TEST(CurrencyAPIDescriptor, monthlyQuotaWithGraceBeside) {
    // Remaining is the total less the used count, so 300 - 310 gives -10. The used count is
    // required but the total is not: without it there is no limit and remaining is 0. Grace cannot
    // replace a missing month, which has an error of its own. A grace window needs a total above
    // 0, and its used count is 0 when the body gives none.
    test::expectReadings(
        CurrencyAPIDescriptor::descriptor(),
        {
            {"recorded", providerFixture("CurrencyAPI", "status.json"),
             ExpectedBalance().used(72).limit(300).remaining(228).unit(requests).windows(
                 {window("grace", "Grace requests", 0, 30, requests)})},
            {"overrun, not floored", R"({"quotas":{"month":{"total":300,"used":310},"grace":{"total":0}}})",
             ExpectedBalance().used(310).limit(300).remaining(-10).unit(requests)},
            {"no total", R"({"quotas":{"month":{"used":5},"grace":{"total":10}}})",
             ExpectedBalance().used(5).remaining(0).unit(requests).windows(
                 {window("grace", "Grace requests", 0, 10, requests)})},
            {"no month", R"({"quotas":{"grace":{"total":10}}})",
             ProviderError::parseFailed("CurrencyAPI", "the response carried no monthly quota")},
            {"no quotas", R"({"account_id":1})",
             ProviderError::parseFailed("CurrencyAPI", "the response carried no monthly quota")},
            {"no used", R"({"quotas":{"month":{"total":300}}})", missing("CurrencyAPI", "quotas.month.used")},
        });
}

TEST(IPinfoDescriptor, monthAgainstThePlansAllowance) {
    // The cutoff is 2147483000, which is 647 below the largest 32-bit integer. A limit of exactly
    // that means no cap, while 2147482999 is a real cap and leaves 2147482999 - 1200 = 2147481799.
    // The same cutoff applies to "remaining", and reaching it there drops even an ordinary limit
    // of 50000. A reported "remaining" below the cutoff is used, otherwise it is worked out. A
    // "day" of 0 still gives the window; only its absence leaves it out.
    test::expectReadings(
        IPinfoDescriptor::descriptor(),
        {
            {"recorded", providerFixture("IPinfo", "me.json"),
             ExpectedBalance().used(12000).limit(50000).remaining(38000).unit(requests).windows(
                 {window("today", "Today", 312, std::nullopt, requests)})},
            // A figure near the largest 32-bit integer (or more) means no cap.
            {"uncapped", R"({"requests":{"month":10,"limit":2147483647}})",
             ExpectedBalance().used(10).remaining(0).unit(requests)},
            {"far beyond", R"({"requests":{"month":10,"limit":3e9,"day":0}})",
             ExpectedBalance().used(10).remaining(0).unit(requests).windows(
                 {window("today", "Today", 0, std::nullopt, requests)})},
            // An unlimited plan as the service answers it: the cap and what is left
            // of it, both near 2^31, are no cap and nothing to count down.
            {"uncapped, with what is left of it",
             R"({"token":"x","requests":{"day":5,"month":120,"limit":2147483647,)"
             R"("remaining":2147483527}})",
             ExpectedBalance().used(120).remaining(0).unit(requests).windows(
                 {window("today", "Today", 5, std::nullopt, requests)})},
            {"only the remaining is near 2^31", R"({"requests":{"month":120,"limit":50000,"remaining":2147483000}})",
             ExpectedBalance().used(120).remaining(0).unit(requests)},
            {"at the threshold", R"({"requests":{"month":1200,"limit":2147483000}})",
             ExpectedBalance().used(1200).remaining(0).unit(requests)},
            {"just below", R"({"requests":{"month":1200,"limit":2147482999}})",
             ExpectedBalance().used(1200).limit(2147482999).remaining(2147481799).unit(requests)},
            {"remaining just below", R"({"requests":{"month":1,"limit":2147482999,"remaining":2147482998}})",
             ExpectedBalance().used(1).limit(2147482999).remaining(2147482998).unit(requests)},
            {"worked out", R"({"requests":{"month":1200,"limit":50000}})",
             ExpectedBalance().used(1200).limit(50000).remaining(48800).unit(requests)},
            {"no requests", R"({"token":"x"})", missing("IPinfo", "requests.month")},
        });
}

TEST(TwelveDataDescriptor, dailyLimitLeadsWhenThePlanHasOne) {
    // Only the plan line of the identity is ever filled for this provider.
    const auto plan = [](std::optional<std::string> text) { return identity(std::nullopt, std::nullopt, text); };
    // A daily limit above 0 makes the daily figures the main reading and moves the minute into a
    // window, if the body has it. With a daily limit of 0 or none, the minute leads and the daily
    // usage is not shown: 3 of 8 leaves 5. current_usage is required only in that second case. The
    // plan line joins the category and the period, and without a category it is left out
    // altogether, period included.
    test::expectReadings(
        TwelveDataDescriptor::descriptor(),
        {
            {"recorded, daily", providerFixture("TwelveData", "usage.json"),
             ExpectedBalance()
                 .used(350)
                 .limit(800)
                 .remaining(450)
                 .unit(requests)
                 .identity(plan("basic \u00B7 daily"))
                 .windows({window("per-minute", "This minute", 4, 8, requests)})},
            {"daily without the minute", R"({"daily_usage":900,"plan_daily_limit":800,"plan_category":"pro"})",
             ExpectedBalance().used(900).limit(800).remaining(-100).unit(requests).identity(plan("pro \u00B7 daily"))},
            {"no daily limit: per minute",
             R"({"current_usage":3,"plan_limit":8,"daily_usage":5,"plan_daily_limit":0,"plan_category":"basic"})",
             ExpectedBalance().used(3).limit(8).remaining(5).unit(requests).identity(plan("basic \u00B7 per minute"))},
            {"per minute without a limit or category", R"({"current_usage":3})",
             ExpectedBalance().used(3).remaining(0).unit(requests).identity(plan(std::nullopt))},
            {"per minute without usage", R"({"plan_limit":8,"plan_category":"basic"})",
             missing("Twelve Data", "current_usage")},
        });
}

} // namespace
} // namespace tw
