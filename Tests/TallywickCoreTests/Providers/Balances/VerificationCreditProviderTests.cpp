// E-mail verification credits: Emailable, Hunter, NeverBounce and ZeroBounce.
#include "Providers/Emailable/EmailableDescriptor.hpp"
#include "Providers/Hunter/HunterDescriptor.hpp"
#include "Providers/NeverBounce/NeverBounceDescriptor.hpp"
#include "Providers/ZeroBounce/ZeroBounceDescriptor.hpp"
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

constexpr UsageUnit requests = UsageUnit::requests;

ProviderError missing(const char* provider, const char* field) {
    return ProviderError::parseFailed(provider, std::string(field) + " was missing or not a number");
}

TEST(EmailableDescriptor, creditsAndTheOwner) {
    test::expectReadings(EmailableDescriptor::descriptor(),
                         {
                             {"recorded, credits as text", providerFixture("Emailable", "account.json"),
                              ExpectedBalance().remaining(1450).unit(requests).identity(
                                  identity("lists@acme.example", std::nullopt, std::nullopt))},
                             {"no owner", R"({"available_credits":0})",
                              ExpectedBalance().remaining(0).unit(requests).identity(
                                  identity(std::nullopt, std::nullopt, std::nullopt))},
                             {"missing", R"({"owner_email":"a@b.example"})", missing("Emailable", "available_credits")},
                         });
}

// {"data":{"plan_name":…,"requests":{"searches":{…},"verifications":{…}}}}
std::string hunter(const char* searches, const char* verifications, const char* extra = "") {
    std::string pools;
    if (searches != nullptr) {
        pools += std::string(R"("searches":)") + searches;
    }
    if (verifications != nullptr) {
        pools += std::string(pools.empty() ? "" : ",") + R"("verifications":)" + verifications;
    }
    return std::string(R"({"data":{)") + extra + R"("requests":{)" + pools + "}}}";
}

TEST(HunterDescriptor, theTighterPoolLeads) {
    const auto plain = identity(std::nullopt, std::nullopt, std::nullopt);
    test::expectReadings(
        HunterDescriptor::descriptor(),
        {
            {"recorded: verifications fuller", providerFixture("Hunter", "account.json"),
             ExpectedBalance()
                 .used(40)
                 .limit(50)
                 .remaining(10)
                 .unit(requests)
                 .resetsAt(dateAt("2026-10-01T00:00:00+01:00"))
                 .identity(identity("growth@acme.example", std::nullopt, "Starter \u00B7 verifications"))
                 .windows({window("searches", "Searches", 10, 50, requests)})},
            {"a tie keeps searches", hunter(R"({"used":5,"available":10})", R"({"used":25,"available":50})"),
             ExpectedBalance().used(5).limit(10).remaining(5).unit(requests).identity(plain).windows(
                 {window("verifications", "Verifications", 25, 50, requests)})},
            {"only verifications readable", hunter(R"({"used":5})", R"({"used":"3","available":"9"})"),
             ExpectedBalance().used(3).limit(9).remaining(6).unit(requests).identity(plain)},
            // A pool without allowance has ratio 0 and loses to any pool in use.
            {"no allowance loses", hunter(R"({"used":5,"available":0})", R"({"used":1,"available":50})"),
             ExpectedBalance().used(1).limit(50).remaining(49).unit(requests).identity(plain).windows(
                 {window("searches", "Searches", 5, 0, requests)})},
            // Not floored: overdrawn shows below zero.
            {"overdrawn", hunter(R"({"used":5,"available":0})", nullptr, R"("email":"a@b.example",)"),
             ExpectedBalance().used(5).limit(0).remaining(-5).unit(requests).identity(
                 identity("a@b.example", std::nullopt, std::nullopt))},
            {"huge", hunter(R"({"used":1e308,"available":1e-308})", R"({"used":1,"available":2})"),
             ExpectedBalance()
                 .used(1e308)
                 .limit(1e-308)
                 .remaining(1e-308 - 1e308)
                 .unit(requests)
                 .identity(plain)
                 .windows({window("verifications", "Verifications", 1, 2, requests)})},
            {"no requests", R"({"data":{"email":"a@b.example"}})",
             ProviderError::parseFailed("Hunter", "the response carried no request pools")},
            {"requests not an object", R"({"data":{"requests":[]}})",
             ProviderError::parseFailed("Hunter", "the response carried no request pools")},
            {"no data", R"({"requests":{}})",
             ProviderError::parseFailed("Hunter", "the response carried no request pools")},
            {"no allowances", hunter(R"({"used":1})", R"({"used":2,"available":null})"),
             ProviderError::parseFailed("Hunter", "no pool had usable numbers")},
        });
}

TEST(NeverBounceDescriptor, prepaidOrMonthly) {
    const auto prepaid = [](double remaining, std::optional<double> used) {
        return ExpectedBalance()
            .used(used.value_or(0))
            .remaining(remaining)
            .unit(requests)
            .identity(identity(std::nullopt, std::nullopt, "Prepaid credits"));
    };
    test::expectReadings(
        NeverBounceDescriptor::descriptor(),
        {
            {"recorded prepaid", providerFixture("NeverBounce", "prepaid.json"), prepaid(8750, 1250)},
            {"recorded subscription", providerFixture("NeverBounce", "subscription.json"),
             ExpectedBalance().used(3200).remaining(0).unit(requests).identity(
                 identity(std::nullopt, std::nullopt, "Monthly subscription"))},
            {"both: prepaid wins", R"({"credits_info":{"paid_credits_remaining":10,"monthly_api_usage":99}})",
             prepaid(10, std::nullopt)},
            {"no status, a status that is no text",
             R"({"status":{"code":1},"credits_info":{"paid_credits_remaining":10,"paid_credits_used":"2"}})",
             prepaid(10, 2)},
            // A refused key answers 200; the reply's status is read before anything else.
            {"refused key", R"({"status":"auth_failure","message":"Invalid API key"})",
             ProviderError::invalidCredentials("NeverBounce")},
            {"other status", R"({"status":"throttle_triggered","credits_info":{"paid_credits_remaining":1}})",
             ProviderError::invalidCredentials("NeverBounce")},
            {"no credits_info", R"({"status":"success"})",
             ProviderError::parseFailed("NeverBounce", "the response carried no credits_info")},
            {"credits_info not an object", R"({"credits_info":"none"})",
             ProviderError::parseFailed("NeverBounce", "the response carried no credits_info")},
            {"no figures", R"({"credits_info":{"free_credits_remaining":1000}})",
             ProviderError::parseFailed("NeverBounce",
                                        "credits_info carried neither a prepaid balance nor a monthly figure")},
        });
}

TEST(ZeroBounceDescriptor, negativeCreditsMeanARefusedKey) {
    test::expectReadings(ZeroBounceDescriptor::descriptor(),
                         {
                             {"recorded, credits as text", providerFixture("ZeroBounce", "credits.json"),
                              ExpectedBalance().remaining(2375).unit(requests)},
                             {"none left", R"({"Credits":0})", ExpectedBalance().remaining(0).unit(requests)},
                             {"refused key", R"({"Credits":"-1"})", ProviderError::invalidCredentials("ZeroBounce")},
                             {"any negative", R"({"Credits":-0.5})", ProviderError::invalidCredentials("ZeroBounce")},
                             {"missing", R"({"credits":5})", missing("ZeroBounce", "Credits")},
                         });
}

} // namespace
} // namespace tw
