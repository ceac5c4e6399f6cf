// What the edit sheet's test section shows before, during and after a test.
#include "Features/AccountSheets/ConnectionTestLines.hpp"

#include "HostAPI/HTTPAPIError.hpp"
#include "Providers/ProviderError.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Providers/WooCommerce/WooCommerceDescriptor.hpp"
#include "Support/Catalogue/ProviderCoverage.hpp"
#include "Support/Engine/ConnectionTestPlan.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace tw {
namespace {

using detail::ConnectionTestLines;

std::string describe(const UsageSnapshot& snapshot) {
    return snapshot.used > 0 ? "Used some" : "Used none";
}

FetchOutcome outcome(bool withSnapshot, std::shared_ptr<const Error> error) {
    FetchOutcome result;
    if (withSnapshot) {
        UsageSnapshot snapshot;
        snapshot.used = 12;
        result.snapshot = snapshot;
    }
    result.error = std::move(error);
    result.attempts = {{"shop.first", false, "401 from the shop"}, {"shop.second", withSnapshot, std::nullopt}};
    return result;
}

TEST(ConnectionTestLines, sectionByPhase) {
    ProviderDescriptor hosted;
    hosted.hostFromOverrideKey = "store";
    hosted.endpoints = {{"GET", "https://your-store.example/report", "Sales"}};
    const auto failure = std::make_shared<const ProviderError>(
        ProviderError::apiError("Shop", 401, "key sk-abcdefghijklmnop1234 refused"));

    const auto idle = ConnectionTestLines::make(false, std::nullopt, &hosted, "Shop", "", describe);
    EXPECT_FALSE(idle.visible);

    const auto running = ConnectionTestLines::make(true, std::nullopt, &hosted, "Shop", "a.example.com", describe);
    EXPECT_TRUE(running.visible);
    EXPECT_EQ(running.progress, std::optional<std::string>("Calling Shop…"));
    EXPECT_FALSE(running.verdict);
    EXPECT_EQ(running.endpoints, std::vector<std::string>{"GET https://a.example.com/report"});

    // A snapshot wins over an earlier failed strategy, which keeps its own row.
    const auto success = ConnectionTestLines::make(false, outcome(true, nullptr), &hosted, "Shop", "", describe);
    ASSERT_TRUE(success.verdict);
    EXPECT_EQ(*success.verdict, (ConnectionTestLines::Verdict{true, "Used some"}));
    ASSERT_EQ(success.attempts.size(), 2u);
    EXPECT_EQ(success.attempts[0].message, std::optional<std::string>("401 from the shop"));
    EXPECT_EQ(success.endpoints,
              std::vector<std::string>{"GET https://your-store.example/report  (address not set yet)"});

    const auto failed = ConnectionTestLines::make(false, outcome(false, failure), nullptr, "Shop", "", describe);
    ASSERT_TRUE(failed.verdict);
    EXPECT_FALSE(failed.verdict->success);
    // The error is shown redacted: the key in its text never reaches the sheet.
    EXPECT_EQ(failed.verdict->text.find("sk-abcdefghijklmnop1234"), std::string::npos);
    EXPECT_NE(failed.verdict->text.find("Shop returned HTTP 401"), std::string::npos);
    EXPECT_TRUE(failed.endpoints.empty());

    const auto silent = ConnectionTestLines::make(false, outcome(false, nullptr), nullptr, "Shop", "", describe);
    EXPECT_TRUE(silent.visible);
    EXPECT_FALSE(silent.verdict);
    EXPECT_EQ(silent.attempts.size(), 2u);
}

// The strategy that ended the test failed with the verdict's words: the verdict says them once, its
// row only names the strategy. An earlier strategy that failed otherwise keeps its own words.
// The line names the address the request goes to: a store typed with a port and a folder is asked
// for there, so the line says so, and it is marked as not set while the address cannot be read.
TEST(ConnectionTestLines, aStoresEndpointLineKeepsTheTypedPortAndFolder) {
    const ProviderDescriptor& store = WooCommerceDescriptor::descriptor();
    const auto describe = [](const UsageSnapshot&) { return std::string(); };
    struct Row {
        const char* typed;
        std::string line;
    };
    const std::string documented = "GET https://your-store.example/wp-json/wc/v3/reports/sales";
    const Row rows[] = {
        {"shop.example.test:8443/a-folder/shop",
         "GET https://shop.example.test:8443/a-folder/shop/wp-json/wc/v3/reports/sales"},
        {"https://Shop.Example.test/My Shop", documented + std::string(detail::ConnectionTestPlan::unresolvedSuffix)},
        {"http://shop.example.test/shop/wp-admin/", "GET https://shop.example.test/shop/wp-json/wc/v3/reports/sales"},
        {"bücher.example", "GET https://xn--bcher-kva.example/wp-json/wc/v3/reports/sales"},
        {"", documented + std::string(detail::ConnectionTestPlan::unresolvedSuffix)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        const detail::ConnectionTestLines lines =
            detail::ConnectionTestLines::make(true, std::nullopt, &store, "WooCommerce", row.typed, describe);
        EXPECT_EQ(lines.endpoints, std::vector<std::string>{row.line});
    }
}

TEST(ConnectionTestLines, aFailedVerdictIsNotRepeatedByItsAttemptRow) {
    const HTTPAPIError network = HTTPAPIError::transport("could not look up api.example.com. Check your internet "
                                                         "connection and the host name, then try again.");
    FetchOutcome failed;
    failed.error = std::make_shared<const HTTPAPIError>(network);
    failed.attempts = {{"shop.first", false, "401 from the shop"}, {"shop.second", false, network.what()}};

    const auto lines = ConnectionTestLines::make(false, failed, nullptr, "Shop", "", describe);
    ASSERT_TRUE(lines.verdict);
    EXPECT_EQ(lines.verdict->text, network.what());
    ASSERT_EQ(lines.attempts.size(), 2u);
    EXPECT_EQ(lines.attempts[0].message, std::optional<std::string>("401 from the shop"));
    EXPECT_EQ(lines.attempts[1].strategyID, "shop.second");
    EXPECT_FALSE(lines.attempts[1].succeeded);
    EXPECT_EQ(lines.attempts[1].message, std::nullopt);

    // The row and the verdict are compared as shown, after redaction.
    const HTTPAPIError secretive = HTTPAPIError::transport("key sk-abcdefghijklmnop1234 refused");
    FetchOutcome redacted;
    redacted.error = std::make_shared<const HTTPAPIError>(secretive);
    redacted.attempts = {{"shop.only", false, secretive.what()}};
    EXPECT_EQ(ConnectionTestLines::make(false, redacted, nullptr, "Shop", "", describe).attempts[0].message,
              std::nullopt);
}

// A line fits when it has at most `width` characters (one character, one column, as in a monospaced font).
ConnectionTestLines::EndpointSplit split(std::string_view text, std::size_t width) {
    return ConnectionTestLines::splitEndpoint(text, [width](std::string_view part) { return part.size() <= width; });
}

TEST(ConnectionTestLines, endpointLinesBreakOnlyBetweenWordsOrAfterASlash) {
    struct Row {
        const char* text;
        std::size_t width;
        ConnectionTestLines::EndpointSplit expected;
    };
    const Row rows[] = {
        {"GET https://h.example.com/a", 40, {"GET https://h.example.com/a", ""}},
        // The last "/" that still fits, never in the middle of "sales".
        {"GET https://shop.example.com/wp-json/wc/v3/reports/sales",
         51,
         {"GET https://shop.example.com/wp-json/wc/v3/reports/", "sales"}},
        {"GET https://shop.example.com/wp-json/wc/v3/reports/sales",
         50,
         {"GET https://shop.example.com/wp-json/wc/v3/", "reports/sales"}},
        // The two slashes of the scheme stay together.
        {"POST https://api.example.com/x", 10, {"POST", "https://api.example.com/x"}},
        // After a blank, without it at the end of the first line or the start of the second.
        {"GET https://h.example.com/a  (address not set yet)",
         30,
         {"GET https://h.example.com/a", "(address not set yet)"}},
        // Nowhere to break that fits: the first place there is, still between words.
        {"GETTING https://x", 3, {"GETTING", "https://x"}},
        {"nobreakatall", 4, {"nobreakatall", ""}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(split(row.text, row.width), row.expected);
    }
}

TEST(ConnectionTestLines, aListedOnlyProvidersTestIsANoteNotAFault) {
    const auto listed = std::find_if(ProviderManifest::all().begin(), ProviderManifest::all().end(),
                                     [](const ProviderDescriptor& d) { return !ProviderCoverage::readsService(d); });
    ASSERT_NE(listed, ProviderManifest::all().end());
    const FetchOutcome ended = outcome(false, std::make_shared<const ProviderError>(ProviderError::notAvailable(
                                                  listed->displayName, std::string(ProviderError::noReadingDetail))));
    const ConnectionTestLines lines =
        ConnectionTestLines::make(false, ended, &*listed, listed->displayName, "", describe);
    ASSERT_TRUE(lines.verdict);
    EXPECT_EQ(*lines.verdict,
              (ConnectionTestLines::Verdict{false, std::string(ProviderCoverage::listedOnlyNote), true}));
    // Any other failure of such an account is shown as the fault it is.
    const FetchOutcome refused =
        outcome(false, std::make_shared<const ProviderError>(ProviderError::invalidCredentials(listed->displayName)));
    const ConnectionTestLines other =
        ConnectionTestLines::make(false, refused, &*listed, listed->displayName, "", describe);
    ASSERT_TRUE(other.verdict);
    EXPECT_FALSE(other.verdict->note);
}

} // namespace
} // namespace tw
