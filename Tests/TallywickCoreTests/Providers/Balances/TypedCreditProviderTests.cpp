// The two credit providers that decode a typed record: context.dev and Firecrawl. Their failure
// details name the offending key path.
#include "Providers/ContextDev/ContextDevDescriptor.hpp"
#include "Providers/Firecrawl/FirecrawlDescriptor.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/Balances/BalanceFetch.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

using test::dateAt;
using test::ExpectedBalance;
using test::providerFixture;

ProviderError contextDev(const char* detail) {
    return ProviderError::parseFailed("context.dev", detail);
}

ProviderError firecrawl(const char* detail) {
    return ProviderError::parseFailed("Firecrawl", detail);
}

TEST(ContextDevStrategy, periodUsedAgainstThePlanAmount) {
    const ExpectedBalance noPeriod = ExpectedBalance().used(0).remaining(80);
    test::expectReadings(
        ContextDevDescriptor::descriptor(),
        {
            {"recorded", providerFixture("ContextDev", "usage.json"),
             ExpectedBalance().used(250).limit(1000).remaining(750).resetsAt(dateAt("2026-12-01T00:00:00Z"))},
            {"no period", R"({"credits_remaining":80})", noPeriod},
            {"null period and refill", R"({"credits_remaining":80,"period":null,"next_refill":null})", noPeriod},
            {"refill without a time", R"({"credits_remaining":80,"next_refill":{}})", noPeriod},
            {"refill time unreadable", R"({"credits_remaining":80,"next_refill":{"at":"soon"}})", noPeriod},
            {"refill without a fraction", R"({"credits_remaining":80,"next_refill":{"at":"2026-12-01T08:30:00Z"}})",
             ExpectedBalance().used(0).remaining(80).resetsAt(dateAt("2026-12-01T08:30:00Z"))},
            // A bare day starts at midnight where the user is (London, in summer time, here).
            {"refill on a bare day", R"({"credits_remaining":80,"next_refill":{"at":"2027-07-01"}})",
             ExpectedBalance().used(0).remaining(80).resetsAt(dateAt("2027-07-01T00:00:00+01:00"))},
            {"huge", R"({"credits_remaining":1e308,"period":{"credits_used":-1e308}})",
             ExpectedBalance().used(-1e308).limit(0).remaining(1e308)},
            // A plan amount beyond any number cannot be stored or shown.
            {"overflowing", R"({"credits_remaining":1e308,"period":{"credits_used":1e308}})",
             contextDev("the figures were too large to read")},
            {"period without its figure", R"({"credits_remaining":750,"period":{}})",
             contextDev("missing field credits_used")},
            {"credits as text", R"({"credits_remaining":"750"})", contextDev("unexpected type at credits_remaining")},
            {"credits as a boolean", R"({"credits_remaining":true})",
             contextDev("unexpected type at credits_remaining")},
            {"credits null", R"({"credits_remaining":null})", contextDev("null value at credits_remaining")},
            {"no credits", R"({"period":{"credits_used":1}})", contextDev("missing field credits_remaining")},
            {"period figure mistyped", R"({"credits_remaining":1,"period":{"credits_used":"2"}})",
             contextDev("unexpected type at period.credits_used")},
            {"period figure null", R"({"credits_remaining":1,"period":{"credits_used":null}})",
             contextDev("null value at period.credits_used")},
            // A present optional of the wrong type fails the whole record.
            {"refill time mistyped", R"({"credits_remaining":1,"next_refill":{"at":5}})",
             contextDev("unexpected type at next_refill.at")},
            {"period a list", R"({"credits_remaining":1,"period":[{"credits_used":2}]})",
             contextDev("unexpected type at period")},
            {"truncated", R"({"credits_remaining":75)", contextDev("The given data was not valid JSON.")},
        });
}

TEST(FirecrawlStrategy, remainingAgainstThePlan) {
    test::expectReadings(
        FirecrawlDescriptor::descriptor(),
        {
            {"recorded", providerFixture("Firecrawl", "credit-usage.json"),
             ExpectedBalance().used(600).limit(1000).remaining(400).resetsAt(dateAt("2026-10-01T00:00:00Z"))},
            // Coupon and pay-as-you-go credits lift the limit to what is left.
            {"more than the plan", R"({"data":{"remainingCredits":1500,"planCredits":1000}})",
             ExpectedBalance().used(0).limit(1500).remaining(1500)},
            {"exactly the plan", R"({"data":{"remainingCredits":1000,"planCredits":1000}})",
             ExpectedBalance().used(0).limit(1000).remaining(1000)},
            {"no plan figure", R"({"data":{"remainingCredits":40,"planCredits":null,"billingPeriodEnd":"later"}})",
             ExpectedBalance().used(0).remaining(40)},
            // The flag is not consulted, and the period start changes nothing.
            {"success false", R"({"success":false,"data":{"remainingCredits":40,"billingPeriodStart":"x"}})",
             ExpectedBalance().used(0).remaining(40)},
            {"huge", R"({"data":{"remainingCredits":1e308,"planCredits":-1e308}})",
             ExpectedBalance().used(0).limit(1e308).remaining(1e308)},
            {"overflowing", R"({"data":{"remainingCredits":-1e308,"planCredits":1e308}})",
             firecrawl("the figures were too large to read")},
            {"no data", R"({"success":true})", firecrawl("the response carried no data object")},
            {"data null", R"({"success":true,"data":null})", firecrawl("the response carried no data object")},
            {"data without the figure", R"({"data":{"planCredits":1000}})",
             firecrawl("missing field remainingCredits")},
            {"figure as text", R"({"data":{"remainingCredits":"400"}})",
             firecrawl("unexpected type at data.remainingCredits")},
            {"figure null", R"({"data":{"remainingCredits":null}})", firecrawl("null value at data.remainingCredits")},
            {"flag mistyped", R"({"success":"yes","data":{"remainingCredits":1}})",
             firecrawl("unexpected type at success")},
            {"period end mistyped", R"({"data":{"remainingCredits":1,"billingPeriodEnd":5}})",
             firecrawl("unexpected type at data.billingPeriodEnd")},
            {"data a list", R"({"data":[{"remainingCredits":1}]})", firecrawl("unexpected type at data")},
            {"truncated", R"({"data":{"remainingCredits":4)", firecrawl("The given data was not valid JSON.")},
        });
}

} // namespace
} // namespace tw
