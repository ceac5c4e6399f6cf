// Every setting a provider's fetch reads into an address, a host or a choice is held to that
// provider's own rule, once: the forms ask it as the value is typed, and the fetch asks it before a
// request. A value the rule reads passes both; one it cannot read is refused by both with the same
// sentence, and the fetch sends nothing and never falls back to a default the user did not choose.
#include "Providers/AccountSettings.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Support/ProviderTesting.hpp"
#include "Support/ScriptedHTTP.hpp"
#include "Support/StrategyFetch.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace tw {
namespace {

struct Row {
    ProviderID provider;
    const char* key;
    const char* readable;
    const char* unreadable;
    // Found in the sentence about the unreadable value.
    const char* says;
};

const Row rows[] = {
    {ProviderID::woocommerce, "store", "shop.example.test:8443/a-folder/shop", "shop.example.test/shop/../other",
     "has “..” in its folder"},
    {ProviderID::woocommerce, "store", "https://bücher.example", "shop.example.test/my shop",
     "has a blank in its folder"},
    {ProviderID::woocommerce, "currency", "eur", "EURO", "is not a three-letter currency code"},
    {ProviderID::shopify, "shop", "acme.myshopify.com", "acme.example.com", "is not a myshopify.com address"},
    {ProviderID::datadog, "site", "us3.datadoghq.com", "us3 datadoghq", "is not a Datadog site"},
    {ProviderID::datadog, "site", "https://app.datadoghq.eu/", "https://app.datadoghq.com/dashboard/abc-123",
     "is the address of a page"},
    {ProviderID::paddle, "mode", "Sandbox", "sandboxes", "is not one of the choices for Mode"},
    {ProviderID::dodoPayments, "mode", "test", "sandbox", "is not one of the choices for Mode"},
    {ProviderID::sendgrid, "region", "EU", "europe", "is not one of the choices for Region"},
    {ProviderID::browserbase, "project", "3f2c-A_b.c~", "..", "cannot be read as the project ID"},
    {ProviderID::revenuecat, "project", "proj1ab2c3d4", "proj 1", "cannot be read as the project ID"},
    {ProviderID::netlify, "account", "5a1b2c3d4e", "team/5a1b", "cannot be read as the team ID"},
    {ProviderID::sentry, "organization", "my-org", ".", "cannot be read as the organization"},
    {ProviderID::cloudflareRegistrar, "account", "0123abcd", "acc?x=1", "cannot be read as the account ID"},
    // A key is no setting anywhere, and is said to be one without being shown.
    {ProviderID::sentry, "organization", "my-org", "sntrys_eyJpYXQiOjE3MDAwMDAwMDB9", "looks like an access token"},
};

TEST(ParsedSettings, eachProvidersOwnRuleReadsOrRefusesATypedSettingInTheFormsAndTheFetchAlike) {
    for (const Row& row : rows) {
        const ProviderDescriptor* descriptor = ProviderManifest::descriptor(row.provider);
        ASSERT_NE(descriptor, nullptr);
        SCOPED_TRACE(std::string(rawValue(row.provider)) + " " + row.key + " " + row.unreadable);
        const auto field = std::find_if(descriptor->settings.begin(), descriptor->settings.end(),
                                        [&](const SettingField& entry) { return entry.key == row.key; });
        ASSERT_NE(field, descriptor->settings.end());

        // The forms: the readable value passes, the unreadable one is refused with its reason.
        EXPECT_EQ(AccountSettings::complaint(*field, row.readable, descriptor), std::nullopt);
        EXPECT_TRUE(AccountSettings::isUsable(*field, row.readable, descriptor));
        const std::optional<std::string> complaint = AccountSettings::complaint(*field, row.unreadable, descriptor);
        ASSERT_TRUE(complaint);
        EXPECT_NE(complaint->find(row.says), std::string::npos) << *complaint;
        EXPECT_FALSE(AccountSettings::isUsable(*field, row.unreadable, descriptor));

        // The fetch: the same sentence, and not one request.
        auto http = std::make_shared<test::ScriptedHTTP>();
        FetchContext context = test::providerContext(*descriptor, http, test::dateAt("2026-03-10T12:00:00Z"),
                                                     "key-0123456789", "second-0123456789");
        context.overrides = {{row.key, row.unreadable}};
        if (row.provider == ProviderID::woocommerce && std::string(row.key) != "store") {
            context.overrides["store"] = "shop.example.test";
        }
        const std::optional<ProviderError> error = test::fetchError(*descriptor->strategies.front(), context);
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->isMissingSetting()) << error->what();
        EXPECT_NE(std::string(error->what()).find(*complaint), std::string::npos) << error->what();
        EXPECT_EQ(http->requestCount(), 0u);
    }
}

} // namespace
} // namespace tw
