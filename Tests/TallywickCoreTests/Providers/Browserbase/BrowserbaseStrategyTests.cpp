// Browserbase project usage: the exact requests, pinned and listed project ids, the one-project
// rule, proxy gigabytes and every failure.
#include "Providers/Browserbase/BrowserbaseDescriptor.hpp"
#include "Providers/Browserbase/BrowserbaseStrategy.hpp"
#include "TallywickCoreTests/Providers/AccountScoped/AccountScopedHarness.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

using test::Reply;

// Keep this above the two errors below: objects at namespace scope in one file are initialised in
// the order they are defined, and both errors are built from this string.
const std::string provider = "Browserbase";
// The list is read from this address itself, and the usage from the same address followed by the
// project id and "/usage".
const std::string projects = "https://api.browserbase.com/v1/projects";
// Expected when an id taken from the list cannot go into the path. A pinned id with the same text
// gets a different error.
const ProviderError unbuildable = ProviderError::parseFailed(provider, "could not build the usage URL");
// Expected when the list is empty, unreadable or has no usable first id. Several usable projects
// give an error of their own that states how many there are.
const ProviderError noProject = ProviderError::notAvailable(provider, "no project is visible to this key");

// The space and newline around the default key must be gone from the header that is sent.
test::ProviderFixture fixture(std::optional<std::string> key = " bb_live_key\n") {
    return test::ProviderFixture({"api.browserbase.com"}, std::move(key));
}

HTTPResponse reply(std::string_view body) {
    return HTTPResponse(200, {}, std::vector<uint8_t>(body.begin(), body.end()));
}

TEST(BrowserbaseStrategy, listsTheOneProjectThenReadsItsUsage) {
    auto f = fixture();
    // Replies are queued in the order the strategy asks: first the project list, then the usage of
    // the project found in it.
    f.http->enqueue(Reply::json(test::providerFixture("Browserbase/projects.json")));
    f.http->enqueue(Reply::json(test::providerFixture("Browserbase/usage.json")));
    const UsageSnapshot snapshot = BrowserbaseStrategy().fetch(f.context);

    const std::vector<test::RecordedRequest> sent = f.http->requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].url(), projects);
    // The id in this path comes from the first answer, which ties the two requests together.
    EXPECT_EQ(sent[1].url(), projects + "/3f2c9a10-5b7e-4d21-9c8a-1e2f3a4b5c6d/usage");
    // Both requests must carry the same key header and timeout, and neither has a body.
    for (const test::RecordedRequest& request : sent) {
        EXPECT_EQ(request.method(), "GET");
        EXPECT_EQ(request.request.headers, (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                                               {"X-BB-API-Key", "bb_live_key"}}));
        EXPECT_EQ(request.request.timeout, 15);
        EXPECT_FALSE(request.request.body.has_value());
    }

    EXPECT_EQ(snapshot.accountID, f.context.accountID);
    EXPECT_EQ(snapshot.providerID, ProviderID::browserbase);
    // Browser minutes are the main figure. No limit comes with them, so nothing can be said about
    // what remains.
    EXPECT_EQ(snapshot.used, 412);
    EXPECT_EQ(snapshot.limit, std::nullopt);
    EXPECT_EQ(snapshot.remaining, std::nullopt);
    EXPECT_EQ(snapshot.resetsAt, std::nullopt);
    EXPECT_EQ(snapshot.unit, UsageUnit::credits);
    EXPECT_EQ(snapshot.fetchedAt, f.context.now);
    EXPECT_EQ(snapshot.sourceLabel, "browserbase.project-usage");
    // The organisation is the project's name from the list, while "Browser minutes" is a fixed
    // text that also appears when the name is unknown.
    EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, "Scrapers", "Browser minutes"}));
    EXPECT_EQ(snapshot.extraWindows, (std::vector<NamedWindow>{{"proxy", "Proxy traffic, GB", 1.23, std::nullopt,
                                                                UsageUnit::credits, std::nullopt}}));
}

TEST(BrowserbaseStrategy, aPinnedProjectSendsOneRequestAndOnlySafeIdsReachThePath) {
    auto pinned = fixture();
    // The tab and the space around the pin are trimmed. Letters, digits and the four marks - _ . ~
    // need no escaping in a URL path, so the rest must arrive there unchanged.
    pinned.context.overrides = {{"project", "\t3f2c-A_b.c~ "}};
    // One reply is enough, since a pinned project makes the list request unnecessary.
    pinned.http->enqueue(Reply::json(R"({"browserMinutes":1})"));
    const UsageSnapshot snapshot = BrowserbaseStrategy().fetch(pinned.context);
    ASSERT_EQ(pinned.http->requestCount(), 1u);
    EXPECT_EQ(pinned.http->lastRequest().url(), projects + "/3f2c-A_b.c~/usage");
    // The name is known from the list alone, so a pinned project has no organisation.
    EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, std::nullopt, "Browser minutes"}));

    auto blank = fixture();
    // A pin of nothing but spaces counts as no pin, so the strategy goes back to two requests.
    blank.context.overrides = {{"project", "  "}};
    blank.http->enqueue(Reply::json(R"([{"id":"p1","name":"Only"}])"));
    blank.http->enqueue(Reply::json(R"({"browserMinutes":1})"));
    EXPECT_EQ(BrowserbaseStrategy().fetch(blank.context).identity->organization, "Only");
    EXPECT_EQ(blank.http->requestCount(), 2u);

    // Each text is tried by both routes, typed as a pin and received from the list, because the
    // two are refused at different points and with different errors.
    for (const test::PathText& unsafe : test::unsafePathTexts()) {
        SCOPED_TRACE(unsafe.name);
        auto f = fixture();
        f.context.overrides = {{"project", unsafe.text}};
        // Typed, it is refused with the forms' own reason, not as an address that could not be built.
        const std::optional<ProviderError> typed = test::fetchError(BrowserbaseStrategy(), f.context);
        ASSERT_TRUE(typed);
        EXPECT_TRUE(typed->isMissingSetting()) << typed->what();
        EXPECT_NE(std::string(typed->what()).find("cannot be read as the project ID"), std::string::npos);
        // The pin is checked before anything is sent.
        EXPECT_EQ(f.http->requestCount(), 0u);

        auto listed = fixture();
        // dump() adds the quotes and escapes, so the body stays valid JSON and the id is read back
        // exactly as the text under test.
        listed.http->enqueue(Reply::json(R"([{"id":)" + nlohmann::json(unsafe.text).dump() + "}]"));
        EXPECT_EQ(test::fetchError(BrowserbaseStrategy(), listed.context), unbuildable);
        // The list request went out, but the usage request did not follow it.
        EXPECT_EQ(listed.http->requestCount(), 1u);
    }
}

TEST(BrowserbaseStrategy, onlyOneVisibleProjectIsTakenWithoutAPin) {
    using Project = BrowserbaseStrategy::Project;
    struct Row {
        const char* name;
        std::string body;
        // Each row sets either the project or the error and leaves the other absent.
        std::optional<Project> project;
        std::optional<ProviderError> error;
    };
    // A list of two whose first id is a number gives noProject and not a count of 2, so an
    // unusable first id decides before the number of projects does. One element that is not an
    // object makes the whole list unusable.
    const Row rows[] = {
        {"one project", R"([{"id":"p1","name":"Scrapers"}])", Project{"p1", "Scrapers"}, std::nullopt},
        {"one project without a name", R"([{"id":"p1","name":null}])", Project{"p1", std::nullopt}, std::nullopt},
        {"three projects", R"([{"id":"a"},{"id":"b"},{"id":"c"}])", std::nullopt,
         ProviderError::notAvailable(provider, "this key sees 3 projects. Set the project override to pick one")},
        {"a numeric first id, later ones text", R"([{"id":7},{"id":"b"}])", std::nullopt, noProject},
        {"an empty list", "[]", std::nullopt, noProject},
        {"a list holding a non-object", R"([{"id":"a"},1])", std::nullopt, noProject},
        {"an object at the top", R"({"id":"a"})", std::nullopt, noProject},
        {"not JSON", "Bad gateway", std::nullopt, noProject},
        {"truncated", R"([{"id":"a")", std::nullopt, noProject},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both outcomes are compared as optionals, so no separate failure call is needed: a
        // project returned where an error was due is compared with an absent project and fails,
        // and the reverse fails in the handler.
        try {
            const Project project = BrowserbaseStrategy::onlyProject(reply(row.body));
            EXPECT_EQ(std::optional<Project>(project), row.project);
        } catch (const ProviderError& error) {
            EXPECT_EQ(std::optional<ProviderError>(error), row.error);
        }
    }
}

TEST(BrowserbaseStrategy, usageFiguresAndProxyGigabytes) {
    struct Row {
        const char* body;
        double minutes;
        std::optional<double> gigabytes; // absent: no window
    };
    // Bytes are divided by 1e9 and rounded to two places: 1234567890 gives 1.23 and 5000000 gives
    // 0.005, so 0.01. The window depends on the bytes before rounding, so 4999999 still gives one
    // showing 0.0, while 0 or less gives none. In the last row, multiplying by 100 before dividing
    // would overflow a double.
    const Row rows[] = {
        {R"({"browserMinutes":"12.5","proxyBytes":1234567890})", 12.5, 1.23},
        {R"({"browserMinutes":0,"proxyBytes":5000000})", 0, 0.01},
        {R"({"browserMinutes":0,"proxyBytes":4999999})", 0, 0.0},
        {R"({"browserMinutes":0,"proxyBytes":"1995000000"})", 0, 2.0},
        {R"({"browserMinutes":0,"proxyBytes":0})", 0, std::nullopt},
        {R"({"browserMinutes":0,"proxyBytes":-5})", 0, std::nullopt},
        {R"({"browserMinutes":0,"proxyBytes":"none"})", 0, std::nullopt},
        {R"({"browserMinutes":0})", 0, std::nullopt},
        {R"({"browserMinutes":1e308,"proxyBytes":1.7e308})", 1e308, 1.7e299},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        auto f = fixture();
        // The pin skips the list, so the queued body is read as the usage answer.
        f.context.overrides = {{"project", "p1"}};
        f.http->enqueue(Reply::json(row.body));
        const UsageSnapshot snapshot = BrowserbaseStrategy().fetch(f.context);
        EXPECT_EQ(snapshot.used, row.minutes);
        if (row.gigabytes) {
            // An assertion and not an expectation, because the next line reads element 0.
            ASSERT_EQ(snapshot.extraWindows.size(), 1u);
            EXPECT_DOUBLE_EQ(snapshot.extraWindows[0].used, *row.gigabytes);
        } else {
            EXPECT_TRUE(snapshot.extraWindows.empty());
        }
    }
    // An exact half goes away from zero, where printf-style rounding would give the even 1.12.
    EXPECT_EQ(BrowserbaseStrategy::gigabytes(1'125'000'000), 1.13);
    EXPECT_EQ(BrowserbaseStrategy::gigabytes(2'125'000'000), 2.13);
}

TEST(BrowserbaseStrategy, failuresGiveTheirOwnErrors) {
    // Missing, null, wordy and mistyped minutes share this error. They are not read as 0, unlike
    // unusable proxy bytes, which merely leave out their window.
    const ProviderError noMinutes = ProviderError::parseFailed(provider, "browserMinutes was missing or not a number");
    struct Row {
        std::string name;
        std::string body;
        ProviderError expected;
    };
    std::vector<Row> rows = {
        {"minutes missing", R"({"proxyBytes":5})", noMinutes},
        {"minutes null", R"({"browserMinutes":null})", noMinutes},
        {"minutes as words", R"({"browserMinutes":"twelve"})", noMinutes},
        {"minutes of another type", R"({"browserMinutes":[12]})", noMinutes},
    };
    for (const auto& [name, body] : test::bodiesThatAreNoObject()) {
        rows.push_back({name, body, ProviderError::parseFailed(provider, "the response was not a JSON object")});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto f = fixture();
        // Without the pin these bodies would be read as project lists and end in noProject.
        f.context.overrides = {{"project", "p1"}};
        f.http->enqueue(Reply::json(row.body));
        EXPECT_EQ(test::fetchError(BrowserbaseStrategy(), f.context), row.expected);
    }

    // No project is pinned here, so both requests take place. With no reply ahead of it the
    // failing status answers the list request, and with a one-project list ahead it answers the
    // usage request. Both must map to the same errors.
    const std::function<test::ProviderFixture()> make = [] { return fixture(); };
    test::expectStatusMapping(BrowserbaseStrategy(), make, {}, provider);
    test::expectStatusMapping(BrowserbaseStrategy(), make, {Reply::json(R"([{"id":"p1"}])")}, provider);

    // A lone tab trims to an empty key, which is refused before the list is requested.
    auto f = fixture("\t");
    EXPECT_EQ(test::fetchError(BrowserbaseStrategy(), f.context),
              ProviderError::missingCredentials(provider, "Paste a Browserbase API key."));
    EXPECT_EQ(f.http->requestCount(), 0u);
}

} // namespace
} // namespace tw
