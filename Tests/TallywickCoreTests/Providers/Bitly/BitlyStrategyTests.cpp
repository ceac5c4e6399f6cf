// Bitly plan limits: the exact requests, how an organisation is chosen, the guid as one path
// segment, titles, the headline and its windows, and every failure.
#include "Providers/Bitly/BitlyDescriptor.hpp"
#include "Providers/Bitly/BitlyStrategy.hpp"
#include "TallywickCoreTests/Providers/AccountScoped/AccountScopedHarness.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

using test::Reply;

const std::string provider = "Bitly";
// It doubles as the prefix of the second request's URL, which the tests build as this text, a
// slash, the guid and "/plan_limits".
const std::string organizations = "https://api-ssl.bitly.com/v4/organizations";
// Namespace-scope objects in one file are initialised from top to bottom, so provider has to stay
// above this and the next constant, which both copy its text while being built.
const ProviderError noOrganizations = ProviderError::notAvailable(provider, "this token can see no organizations");
const ProviderError noLimits = ProviderError::notAvailable(provider, "this plan publishes no limits");

// The default token carries blanks and a line break on purpose: the first test expects the header
// "Bearer bitly_tok", so a fetch that stopped trimming would fail there. Passing std::nullopt
// gives a fixture with no token at all.
test::ProviderFixture fixture(std::optional<std::string> token = " bitly_tok \r\n") {
    return test::ProviderFixture({"api-ssl.bitly.com"}, std::move(token));
}

// Wraps a body as a 200 response without headers, for the tests that call organization() and
// limits() directly instead of going through fetch and the queued replies.
HTTPResponse reply(std::string_view body) {
    return HTTPResponse(200, {}, std::vector<uint8_t>(body.begin(), body.end()));
}

// The entries are spliced in as they are, so callers pass JSON objects already separated by
// commas. Empty text gives an empty list, which the failure test relies on.
std::string limitsBody(std::string_view entries) {
    return R"({"plan_limits":[)" + std::string(entries) + "]}";
}

// One named entry is enough for a fetch to succeed, so tests that look at nothing but the
// requested URL queue this as their second reply.
const std::string oneLimit = limitsBody(R"({"name":"encodes","count":1,"limit":10})");

TEST(BitlyStrategy, listsOrganizationsThenReadsTheFirstOnesPlanLimits) {
    auto f = fixture();
    // Replies are queued in the order of the requests, the organisation list before the plan
    // limits. Swapped, each parser would be handed the other's body.
    f.http->enqueue(Reply::json(test::providerFixture("Bitly/organizations.json")));
    f.http->enqueue(Reply::json(test::providerFixture("Bitly/plan-limits.json")));
    const UsageSnapshot snapshot = BitlyStrategy().fetch(f.context);

    const std::vector<test::RecordedRequest> sent = f.http->requests();
    // This has to be an ASSERT: with fewer than two requests, the indexing below would read past
    // the end of the vector.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].url(), organizations);
    EXPECT_EQ(sent[1].url(), organizations + "/Oa1bC2dE3f/plan_limits");
    for (const test::RecordedRequest& request : sent) {
        EXPECT_EQ(request.method(), "GET");
        // The whole map is compared, so an extra header fails the test just as a missing one does.
        EXPECT_EQ(request.request.headers, (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                                               {"Authorization", "Bearer bitly_tok"}}));
        EXPECT_EQ(request.request.timeout, 15);
        EXPECT_FALSE(request.request.body.has_value());
    }

    EXPECT_EQ(snapshot.accountID, f.context.accountID);
    EXPECT_EQ(snapshot.providerID, ProviderID::bitly);
    EXPECT_EQ(snapshot.used, 87);
    EXPECT_EQ(snapshot.limit, 100);
    EXPECT_EQ(snapshot.remaining, 13);
    EXPECT_EQ(snapshot.unit, UsageUnit::requests);
    EXPECT_EQ(snapshot.resetsAt, std::nullopt);
    EXPECT_EQ(snapshot.fetchedAt, f.context.now);
    EXPECT_EQ(snapshot.sourceLabel, "bitly.plan-limits");
    EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, "Jo Bloggs", "Free"}));
    // Comparing the whole vector fixes the order of the windows as well. The name custom_links
    // alone would give "Custom Links", so "Custom back-halves" shows a description being used,
    // while "Qr Codes" is what the name in words gives.
    EXPECT_EQ(snapshot.extraWindows,
              (std::vector<NamedWindow>{
                  {"custom_links", "Custom back-halves", 4, 5, UsageUnit::requests, std::nullopt},
                  {"qr_codes", "Qr Codes", 2, 10, UsageUnit::requests, std::nullopt},
                  {"tracked_clicks", "Tracked Clicks", 1500, std::nullopt, UsageUnit::requests, std::nullopt},
              }));
}

// Each row runs a full fetch and reads the choice back from the guid in the second URL. Names
// match after trimming and without regard to case, but guids must match exactly: "ox9yz8wv7u" is
// neither a listed guid nor a name, so the first organisation, Oa1bC2dE3f, is read and no error is
// raised.
TEST(BitlyStrategy, thePinChoosesByNameIgnoringCaseOrByExactGuid) {
    const std::string listed = test::providerFixture("Bitly/organizations.json");
    struct Row {
        const char* name;
        std::optional<std::string> pin;
        std::string guid;
    };
    const Row rows[] = {
        {"no override", std::nullopt, "Oa1bC2dE3f"},
        {"a blank override", "   ", "Oa1bC2dE3f"},
        {"a name in another case, trimmed", "\tacme MARKETING\n", "Ox9yZ8wV7u"},
        {"a guid, exactly", "Ox9yZ8wV7u", "Ox9yZ8wV7u"},
        {"a guid in another case matches nothing", "ox9yz8wv7u", "Oa1bC2dE3f"},
        {"a pin matching nothing reads the first", "Someone Else", "Oa1bC2dE3f"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto f = fixture();
        // Without a pin the overrides are left untouched, which keeps "no override" a different
        // case from the blank one.
        if (row.pin) {
            f.context.overrides = {{"organization", *row.pin}};
        }
        f.http->enqueue(Reply::json(listed));
        f.http->enqueue(Reply::json(oneLimit));
        (void)BitlyStrategy().fetch(f.context);
        ASSERT_EQ(f.http->requestCount(), 2u);
        EXPECT_EQ(f.http->lastRequest().url(), organizations + "/" + row.guid + "/plan_limits");
    }
}

TEST(BitlyStrategy, aGuidGoesIntoThePathAsOneSegment) {
    for (const test::PathText& unsafe : test::unsafePathTexts()) {
        SCOPED_TRACE(unsafe.name);
        auto f = fixture();
        // Pinned by its guid, so the listed text itself is what must stay inside its segment.
        f.context.overrides = {{"organization", unsafe.text}};
        // The entry "first" stands ahead of the pinned one so that a pin that failed to match
        // would show up as "first" in the URL. dump() adds the quotes and escapes, which keeps the
        // list valid JSON when the text holds quotes or backslashes.
        f.http->enqueue(
            Reply::json(R"({"organizations":[{"guid":"first"},{"guid":)" + nlohmann::json(unsafe.text).dump() + "}]}"));
        f.http->enqueue(Reply::json(oneLimit));
        // An empty encoded form marks a text that cannot become a path segment. The fetch must
        // then fail after the list has been read and before a second request is sent, so the count
        // stays at 1 and the queued limits go unused.
        if (unsafe.encoded.empty()) {
            EXPECT_EQ(test::fetchError(BitlyStrategy(), f.context),
                      ProviderError::parseFailed(provider, "could not build the plan limits URL"));
            EXPECT_EQ(f.http->requestCount(), 1u);
        } else {
            (void)BitlyStrategy().fetch(f.context);
            EXPECT_EQ(f.http->lastRequest().url(), organizations + "/" + unsafe.encoded + "/plan_limits");
        }
    }
}

// With no pin the first entry is the chosen one, and a missing, empty or numeric guid there is an
// error even if a later entry has a good one. A single non-object element rejects the whole list,
// whereas a name or tier of the wrong type is merely left absent.
TEST(BitlyStrategy, organizationNeedsAGuidOnTheChosenEntry) {
    using Organization = BitlyStrategy::Organization;
    struct Row {
        const char* name;
        std::string body;
        std::optional<Organization> expected; // absent: no organisations
    };
    const Row rows[] = {
        {"every member", R"({"organizations":[{"guid":"g","name":"N","tier_display_name":"Core"}]})",
         Organization{"g", "N", "Core"}},
        {"members of other types", R"({"organizations":[{"guid":"g","name":1,"tier_display_name":null}]})",
         Organization{"g", std::nullopt, std::nullopt}},
        {"a first entry without guid, a later one with", R"({"organizations":[{"name":"A"},{"guid":"g"}]})",
         std::nullopt},
        {"an empty guid", R"({"organizations":[{"guid":""}]})", std::nullopt},
        {"a numeric guid", R"({"organizations":[{"guid":5}]})", std::nullopt},
        {"an empty list", R"({"organizations":[]})", std::nullopt},
        {"no list", R"({"group":[]})", std::nullopt},
        {"a list of another type", R"({"organizations":{"guid":"g"}})", std::nullopt},
        {"a list holding a non-object", R"({"organizations":[{"guid":"g"},"h"]})", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.expected) {
            EXPECT_EQ(BitlyStrategy::organization(reply(row.body), std::nullopt), *row.expected);
        } else {
            // ADD_FAILURE is reached when the call returns normally. An exception of another type
            // passes this handler and is reported by GoogleTest as a failure of the test.
            try {
                (void)BitlyStrategy::organization(reply(row.body), std::nullopt);
                ADD_FAILURE() << "an organisation was chosen";
            } catch (const ProviderError& error) {
                EXPECT_EQ(error, noOrganizations);
            }
        }
    }
}

// A missing or unreadable count becomes 0, while a limit that is missing, unreadable, zero or
// negative becomes absent. Titles made from names turn underscores into spaces and recase each
// word, so QR_CODES gives "Qr Codes".
TEST(BitlyStrategy, limitsTitlesAndCounts) {
    using Limit = BitlyStrategy::Limit;
    struct Row {
        const char* name;
        std::string entry;
        std::vector<Limit> expected;
    };
    const Row rows[] = {
        {"a description is the title",
         R"({"name":"encodes","description":"Links created","count":3,"limit":5})",
         {Limit{"encodes", "Links created", 3, 5}}},
        {"no description: the name in words",
         R"({"name":"custom_links","count":1})",
         {Limit{"custom_links", "Custom Links", 1, std::nullopt}}},
        {"an empty description falls back too",
         R"({"name":"QR_CODES","description":""})",
         {Limit{"QR_CODES", "Qr Codes", 0, std::nullopt}}},
        {"a description of another type falls back",
         R"({"name":"clicks","description":7})",
         {Limit{"clicks", "Clicks", 0, std::nullopt}}},
        {"numbers as text", R"({"name":"a","count":"12","limit":"40"})", {Limit{"a", "A", 12, 40}}},
        {"a limit of 0 is none", R"({"name":"a","count":2,"limit":0})", {Limit{"a", "A", 2, std::nullopt}}},
        {"a negative limit is none", R"({"name":"a","limit":-1})", {Limit{"a", "A", 0, std::nullopt}}},
        {"an unreadable count is 0", R"({"name":"a","count":"lots","limit":[1]})", {Limit{"a", "A", 0, std::nullopt}}},
        {"an entry without a name is skipped", R"({"description":"x","count":1},{"name":"","count":2})", {}},
        {"a numeric name is skipped", R"({"name":5})", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BitlyStrategy::limits(reply(limitsBody(row.entry))), row.expected);
    }
    // A plan_limits member that is not a list, or is missing, gives an empty result here and does
    // not throw. It is fetch that turns "nothing found" into the noLimits error, as the failure
    // test checks.
    EXPECT_TRUE(BitlyStrategy::limits(reply(R"({"plan_limits":{"name":"a"}})")).empty());
    EXPECT_TRUE(BitlyStrategy::limits(reply(R"({})")).empty());
}

// Remaining is limit minus used, never below zero: 5 - 2 gives 3, but 5 - 7 gives 0. Without a
// limit it is absent. When "encodes" appears twice the first entry wins, so used stays 1 and the
// later count of 9 appears neither in the headline nor as a window.
TEST(BitlyStrategy, theHeadlineIsEncodesOrTheFirstAndEveryOtherNameIsAWindow) {
    struct Row {
        const char* name;
        std::string entries;
        double used;
        std::optional<double> limit;
        std::optional<double> remaining;
        std::vector<std::string> windows;
    };
    const Row rows[] = {
        {"encodes wherever it stands",
         R"({"name":"a","count":1},{"name":"encodes","count":2,"limit":5})",
         2,
         5,
         3,
         {"a"}},
        {"no encodes: the first", R"({"name":"b","count":7,"limit":5},{"name":"c"})", 7, 5, 0, {"c"}},
        {"a second entry under the headline's name is dropped",
         R"({"name":"encodes","count":1},{"name":"d"},{"name":"encodes","count":9})",
         1,
         std::nullopt,
         std::nullopt,
         {"d"}},
        {"a nameless first entry is not the headline", R"({"count":99},{"name":"e","count":4,"limit":4})", 4, 4, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto f = fixture();
        f.http->enqueue(Reply::json(R"({"organizations":[{"guid":"g"}]})"));
        f.http->enqueue(Reply::json(limitsBody(row.entries)));
        const UsageSnapshot snapshot = BitlyStrategy().fetch(f.context);
        EXPECT_EQ(snapshot.used, row.used);
        EXPECT_EQ(snapshot.limit, row.limit);
        EXPECT_EQ(snapshot.remaining, row.remaining);
        std::vector<std::string> windows;
        for (const NamedWindow& window : snapshot.extraWindows) {
            windows.push_back(window.id);
        }
        EXPECT_EQ(windows, row.windows);
        // The queued organisation has a guid but no name or tier, so there is nothing to fill the
        // identity with.
        EXPECT_EQ(snapshot.identity, (AccountIdentity{}));
    }
}

TEST(BitlyStrategy, failuresGiveTheirOwnErrors) {
    const ProviderError notObject = ProviderError::parseFailed(provider, "the response was not a JSON object");
    const std::string listed = R"({"organizations":[{"guid":"g"}]})";
    struct Row {
        std::string name;
        std::string body;
        ProviderError expected;
    };
    // In the last row both numbers fit in a double, but limit minus count is 3.4e308, beyond the
    // largest double of about 1.8e308. The overflow has to surface as an error and not as an
    // infinite remaining figure.
    std::vector<Row> rows = {
        {"an empty list of limits", limitsBody(""), noLimits},
        {"limits all without names", limitsBody(R"({"count":1},{"description":"x"})"), noLimits},
        {"no limits member", R"({"limits":[]})", noLimits},
        {"a negative count beside a huge limit", limitsBody(R"({"name":"encodes","count":-1.7e308,"limit":1.7e308})"),
         ProviderError::parseFailed(provider, "the figures were too large to read")},
    };
    for (const auto& [name, body] : test::bodiesThatAreNoObject()) {
        rows.push_back({name, body, notObject});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE("limits: " + row.name);
        auto f = fixture();
        f.http->enqueue(Reply::json(listed));
        f.http->enqueue(Reply::json(row.body));
        EXPECT_EQ(test::fetchError(BitlyStrategy(), f.context), row.expected);
    }
    // The same bodies now arrive as the first reply. The count of 1 shows that a bad list ends the
    // fetch before any plan limits are requested.
    for (const auto& [name, body] : test::bodiesThatAreNoObject()) {
        SCOPED_TRACE("list: " + name);
        auto f = fixture();
        f.http->enqueue(Reply::json(body));
        EXPECT_EQ(test::fetchError(BitlyStrategy(), f.context), notObject);
        EXPECT_EQ(f.http->requestCount(), 1u);
    }

    // The lambda is needed because a default argument is not part of a function's type: fixture
    // itself still takes one parameter and would not convert to a std::function that takes none.
    const std::function<test::ProviderFixture()> make = [] { return fixture(); };
    test::expectStatusMapping(BitlyStrategy(), make, {}, provider);
    // The organisation list is passed along here because a plan limits request is not made until
    // that reply has been read.
    test::expectStatusMapping(BitlyStrategy(), make, {Reply::json(listed)}, provider);

    // No reply is queued, since a missing token must be noticed before anything is sent.
    auto f = fixture(std::nullopt);
    EXPECT_EQ(test::fetchError(BitlyStrategy(), f.context),
              ProviderError::missingCredentials(provider, "Paste a Bitly access token."));
    EXPECT_EQ(f.http->requestCount(), 0u);
}

} // namespace
} // namespace tw
