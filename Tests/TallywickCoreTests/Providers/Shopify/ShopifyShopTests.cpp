// Shopify's shop as typed: the one rule the forms check as it is typed and the fetch holds it to
// before the token goes anywhere, and its sentences, which quote the user's own text (cut when long)
// while a token stays hidden.
#include "Foundation/UUID.hpp"
#include "Providers/AccountSettings.hpp"
#include "Providers/Shopify/ShopifyDescriptor.hpp"
#include "Providers/Shopify/ShopifyStrategy.hpp"
#include "Providers/UsageFetcher.hpp"
#include "Support/CapturingLogger.hpp"
#include "Support/InMemoryKeychain.hpp"
#include "Support/ProviderErrorPrinter.hpp"
#include "Support/ScriptedHTTP.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace tw {
namespace {

const std::string advice = " is not a myshopify.com address. Use the one under Settings, Domains in Shopify admin.";
const std::string change = " Change Shop domain in Settings, Accounts, Edit.";

TEST(ShopifyShop, theFormsCheckAndTheFetchSayTheSameAboutATypedShop) {
    struct Row {
        const char* typed;
        // The sentence, or none when the shop reads.
        std::optional<std::string> complaint;
    };
    const Row rows[] = {
        {"acme.myshopify.com", std::nullopt},
        {" https://Acme.myshopify.com/ ", std::nullopt},
        {"my-shop", "“my-shop”" + advice},
        {"Shop.Example.com", "“Shop.Example.com”" + advice},
        {"myshopify.com", "“myshopify.com”" + advice},
        {"evil.example#.myshopify.com", "“evil.example#.myshopify.com”" + advice},
        // A long value is cut in the sentence, so the line beside the input never outgrows the form.
        {"a-very-long-shop-name-typed-by-someone-who-kept-going.example.com",
         "“a-very-long-shop-name-typed-by-someone-who-kept-…”" + advice},
        // A pasted token is only said to be one, never shown.
        {"shpat_0123456789abcdef0123", "That looks like an access token; the shop's address goes here."},
        // Blank is a missing shop, which the forms and the fetch say in their own words.
        {"  ", std::nullopt},
    };
    const SettingField& shop = ShopifyDescriptor::descriptor().settings.at(0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(ShopifyDescriptor::shopComplaint(row.typed), row.complaint);
        // The forms reach the same rule through the setting.
        EXPECT_EQ(AccountSettings::complaint(shop, row.typed, &ShopifyDescriptor::descriptor()), row.complaint);
        if (!row.complaint) {
            continue;
        }
        auto http = std::make_shared<test::ScriptedHTTP>();
        FetchContext context = test::providerContext(ShopifyDescriptor::descriptor(), http,
                                                     test::dateAt("2026-03-10T03:00:00Z"), "shpat_token", std::nullopt);
        context.overrides = {{"shop", row.typed}};
        EXPECT_EQ(test::providerErrorOf([&] { (void)ShopifyStrategy().fetch(context); }),
                  ProviderError::missingSetting("Shopify", *row.complaint + change));
        EXPECT_EQ(http->requestCount(), 0u);
    }
}

struct Probed {
    std::shared_ptr<test::InMemoryKeychain> keychain = std::make_shared<test::InMemoryKeychain>();
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    UsageFetcher fetcher{keychain, http, std::make_shared<test::CapturingLogger>(), Environment{}, nullptr};

    std::string said(const std::string& token, const std::string& shop) const {
        const FetchOutcome outcome = fetcher.probe(ShopifyDescriptor::descriptor(), token, shop, {},
                                                   test::dateAt("2026-03-10T03:00:00Z"), 30, std::nullopt);
        return outcome.error ? outcome.error->localizedDescription() : std::string();
    }
};

TEST(ShopifyShop, ShopIsShownAsTypedAndTheTokenStaysHidden) {
    Probed probed;
    // The add sheet's test sends the shop as the second typed value, beside the token.
    EXPECT_EQ(probed.said("shpat_0123456789abcdef", "my-shop"), "Shopify: “my-shop”" + advice + change);
    // A key is still a key: pasted as the shop, it is hidden in the very sentence about the shop.
    const std::string hidden = probed.said("shpat_0123456789abcdef", "shpat_0123456789abcdef");
    EXPECT_EQ(hidden.find("0123456789abcdef"), std::string::npos) << hidden;
    EXPECT_EQ(probed.http->requestCount(), 0u);
}

} // namespace
} // namespace tw
