// The edit sheet's connection test: when it diagnoses the stored account and when it probes with what
// was typed, what the probe receives, and the endpoint lines with a typed host.
#include "Support/Engine/ConnectionTestPlan.hpp"

#include "TallywickCoreTests/Support/Engine/UsageCoordinatorHarness.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace tw {
namespace {

using detail::ConnectionTestPlan;
using Kind = ConnectionTestPlan::Kind;
using test::coordinator::field;

ProviderDescriptor describing(std::optional<std::string> hostKey) {
    ProviderDescriptor descriptor;
    descriptor.id = ProviderID::woocommerce;
    descriptor.displayName = "Shop";
    descriptor.credentialKind = CredentialKind::apiKeyPair(field("Key"), field("Store"), true);
    descriptor.hostFromOverrideKey = std::move(hostKey);
    return descriptor;
}

TEST(ConnectionTestPlan, diagnosesOnlyWhenNothingWasReplaced) {
    const ProviderDescriptor plain = describing(std::nullopt);
    const ProviderDescriptor hosted = describing("store");
    AccountConfig stored;
    stored.overrides = {{"store", "shop.example.com"}, {"region", "eu"}};
    AccountConfig bare;

    struct Case {
        const char* name;
        const AccountConfig& account;
        const ProviderDescriptor* descriptor;
        std::string secret;
        std::string second;
        std::string host;
        Kind kind;
        std::optional<std::string> sentSecret;
        std::optional<std::string> sentSecond;
    };
    const Case cases[] = {
        {"nothing typed", stored, &plain, "", "", "", Kind::diagnose, {}, {}},
        {"same host typed back", stored, &hosted, "", "", "shop.example.com", Kind::diagnose, {}, {}},
        {"a new key", stored, &plain, "sk-new", "", "", Kind::probe, "sk-new", {}},
        {"spaces count as typed", stored, &plain, "  ", "", "", Kind::probe, "  ", {}},
        {"a second value", stored, &plain, "", " id ", "", Kind::probe, {}, " id "},
        {"a changed host", stored, &hosted, "", "", "other.example.com", Kind::probe, {}, {}},
        {"no stored host, empty field", bare, &hosted, "", "", "", Kind::probe, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto plan = ConnectionTestPlan::make(c.account, c.descriptor, c.secret, c.second, c.host);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->kind, c.kind);
        EXPECT_EQ(plan->secret, c.sentSecret);
        EXPECT_EQ(plan->secondarySecret, c.sentSecond);
    }
    EXPECT_FALSE(ConnectionTestPlan::make(stored, nullptr, "sk-new", "", ""));
}

TEST(ConnectionTestPlan, probeKeepsOtherOverridesAndSendsTheTypedHostAsTyped) {
    const ProviderDescriptor hosted = describing("store");
    AccountConfig account;
    account.overrides = {{"store", "shop.example.com"}, {"region", "eu"}};
    const auto plan = ConnectionTestPlan::make(account, &hosted, "", "", " New.Example.com ");
    ASSERT_TRUE(plan);
    const std::map<std::string, std::string> expected{{"store", " New.Example.com "}, {"region", "eu"}};
    EXPECT_EQ(plan->overrides, expected);
}

TEST(ConnectionTestPlan, runsDiagnosisWithStoredKeysAndProbeWithTypedOnes) {
    test::coordinator::Harness h;
    const AccountConfig account = h.add(ProviderID::poe, "Poe", "stored-key");
    h.http->always(test::coordinator::usageURL, test::coordinator::used(10));

    const auto diagnosis = ConnectionTestPlan::make(account, &h.providers.keyed, "", "", "");
    ASSERT_TRUE(diagnosis);
    ASSERT_TRUE(diagnosis->run(*h.coordinator, account.id, test::coordinator::start));
    EXPECT_EQ(h.http->lastRequest().header("Authorization"), "Bearer stored-key");

    const auto probe = ConnectionTestPlan::make(account, &h.providers.keyed, "typed-key", "", "");
    ASSERT_TRUE(probe);
    const auto outcome = probe->run(*h.coordinator, account.id, test::coordinator::start);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->isSuccess());
    EXPECT_EQ(h.http->lastRequest().header("Authorization"), "Bearer typed-key");

    const auto records = h.networkLog->records(Date::distantPast());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].reason, RefreshReason::scheduled);
    EXPECT_EQ(records[1].reason, RefreshReason::probe);
    // Neither stored a key.
    EXPECT_EQ(h.keychain->read(account.keychainReference(), false), std::optional<std::string>("stored-key"));
    EXPECT_FALSE(diagnosis->run(*h.coordinator, UUID(), test::coordinator::start));
}

TEST(ConnectionTestPlan, resolvedEndpointAppliesTheTypedHost) {
    const ProviderDescriptor plain = [] {
        ProviderDescriptor d = describing(std::nullopt);
        return d;
    }();
    const ProviderDescriptor hosted = describing("store");
    const EndpointDoc report{"GET", "https://your-store.example:8443/wp-json/wc/v3/reports?period=week", "Sales"};
    const EndpointDoc placeholder{"GET", "https://your-store.example/orders/{id}", "One order"};

    struct Case {
        const char* name;
        const ProviderDescriptor& descriptor;
        const EndpointDoc& endpoint;
        std::string host;
        std::string expected;
    };
    const Case cases[] = {
        {"no override key: shown as documented", plain, report, "shop.example.com",
         "GET https://your-store.example:8443/wp-json/wc/v3/reports?period=week"},
        {"capitals and spaces", hosted, report, "  Shop.Example.COM ",
         "GET https://shop.example.com:8443/wp-json/wc/v3/reports?period=week"},
        {"typed with a scheme and path", hosted, report, "https://shop.example.com/store",
         "GET https://shop.example.com:8443/wp-json/wc/v3/reports?period=week"},
        {"no dot", hosted, report, "localhost",
         "GET https://your-store.example:8443/wp-json/wc/v3/reports?period=week  (address not set yet)"},
        {"empty", hosted, report, "",
         "GET https://your-store.example:8443/wp-json/wc/v3/reports?period=week  (address not set yet)"},
        {"unparsable documented address", hosted, placeholder, "shop.example.com",
         "GET https://your-store.example/orders/{id}  (address not set yet)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConnectionTestPlan::resolvedEndpoint(c.endpoint, c.descriptor, c.host), c.expected);
    }
}

} // namespace
} // namespace tw
