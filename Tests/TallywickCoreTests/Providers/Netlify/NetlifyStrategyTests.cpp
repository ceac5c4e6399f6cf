// Netlify build minutes: the exact requests, the pinned or first account, the build status in
// both shapes, the minutes arithmetic and every failure.
#include "Foundation/TimeZone.hpp"
#include "Providers/Netlify/NetlifyDescriptor.hpp"
#include "Providers/Netlify/NetlifyStrategy.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/AccountScoped/AccountScopedHarness.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

using test::Reply;

// The errors below are built with this name and compared whole with the thrown ones, so a failure
// has to come from the expected branch as well as be of the expected type.
const std::string provider = "Netlify";
const ProviderError noAccounts = ProviderError::notAvailable(provider, "this token can see no accounts");
const ProviderError unbuildable = ProviderError::parseFailed(provider, "could not build the build status URL");

// The default token is padded with a space and a newline on purpose: the header expected below is
// "Bearer nfp_tok", so any test that checks headers also proves the trimming. Pass a blank text to
// get an account whose token is empty once trimmed.
test::ProviderFixture fixture(std::optional<std::string> token = " nfp_tok\n") {
    return test::ProviderFixture({"api.netlify.com"}, std::move(token));
}

// Wraps a body as a 200 for the parsers that are called directly, with no transport in between.
// The bytes are copied unchanged, so broken JSON reaches the parser as written.
HTTPResponse reply(std::string_view body) {
    return HTTPResponse(200, {}, std::vector<uint8_t>(body.begin(), body.end()));
}

// Takes the bare members of the minutes block, without braces: "current":5 becomes
// {"minutes":{"current":5}}. The two closing braces end the block and the document, so members
// meant to sit beside "minutes" need a body written by hand.
std::string status(std::string_view minutes) {
    return R"({"minutes":{)" + std::string(minutes) + "}}";
}

TEST(NetlifyStrategy, listsAccountsThenReadsTheFirstAccountsBuildStatus) {
    auto f = fixture();
    // Replies are handed out in the order they are queued, so the account list has to come before
    // the build status.
    f.http->enqueue(Reply::json(test::providerFixture("Netlify/accounts.json")));
    f.http->enqueue(Reply::json(test::providerFixture("Netlify/build-status.json")));
    const UsageSnapshot snapshot = NetlifyStrategy().fetch(f.context);

    const std::vector<test::RecordedRequest> sent = f.http->requests();
    ASSERT_EQ(sent.size(), 2u);
    // Compared as a whole map, so an extra header fails just as a missing one does.
    const std::map<std::string, std::string> headers{{"Accept", "application/json"},
                                                     {"Authorization", "Bearer nfp_tok"}};
    EXPECT_EQ(sent[0].method(), "GET");
    EXPECT_EQ(sent[0].url(), "https://api.netlify.com/api/v1/accounts");
    EXPECT_EQ(sent[1].method(), "GET");
    EXPECT_EQ(sent[1].url(), "https://api.netlify.com/api/v1/5f3a9c21e4b0d8a7c6e1f002/builds/status");
    for (const test::RecordedRequest& request : sent) {
        EXPECT_EQ(request.request.headers, headers);
        EXPECT_EQ(request.request.timeout, 15);
        EXPECT_FALSE(request.request.body.has_value());
        EXPECT_EQ(request.allowedHosts, f.context.allowedHosts);
    }

    EXPECT_EQ(snapshot.accountID, f.context.accountID);
    EXPECT_EQ(snapshot.providerID, ProviderID::netlify);
    EXPECT_EQ(snapshot.used, 120);
    EXPECT_EQ(snapshot.limit, 300);
    // 300 included less 120 used leaves 180.
    EXPECT_EQ(snapshot.remaining, 180);
    EXPECT_EQ(snapshot.unit, UsageUnit::percent);
    EXPECT_EQ(snapshot.resetsAt, test::dateAt("2026-04-01T00:00:00Z"));
    EXPECT_EQ(snapshot.fetchedAt, f.context.now);
    EXPECT_EQ(snapshot.sourceLabel, "netlify.build-minutes");
    EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, "Acme Studio", "Pro"}));
    EXPECT_TRUE(snapshot.extraWindows.empty());
    EXPECT_FALSE(snapshot.spendSummary.has_value());
}

// Three outcomes are told apart by the request count: 2 when the account is looked up first, 1
// when a usable pin replaces the lookup, 0 when the pin is refused before anything is sent. A pin
// that is blank after trimming counts as no pin.
TEST(NetlifyStrategy, aPinnedAccountSendsOneRequestAndOnlySafeIdsReachThePath) {
    struct Row {
        std::string name;
        std::optional<std::string> pin;
        size_t requests;
        std::optional<std::string> url; // of the last request, on success
    };
    // A vector rather than an array, because the unsafe texts are appended to it below.
    std::vector<Row> rows = {
        {"no override", std::nullopt, 2, "https://api.netlify.com/api/v1/5f3a9c21e4b0d8a7c6e1f002/builds/status"},
        {"a blank override", " \n\t", 2, "https://api.netlify.com/api/v1/5f3a9c21e4b0d8a7c6e1f002/builds/status"},
        {"a pin, trimmed", "  60aa11bb_x-y.z~\n", 1, "https://api.netlify.com/api/v1/60aa11bb_x-y.z~/builds/status"},
    };
    // No expected address marks a row as a refusal; the loop branches on that.
    for (const test::PathText& unsafe : test::unsafePathTexts()) {
        rows.push_back({"a pin holding " + unsafe.name, unsafe.text, 0, std::nullopt});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto f = fixture();
        if (row.pin) {
            f.context.overrides = {{"account", *row.pin}};
        }
        // Answered by address, not from the queue, so the same setup serves both kinds of row.
        // Were the list queued too, a pinned account would receive it as its build status.
        f.http->always("https://api.netlify.com/api/v1/accounts",
                       Reply::json(test::providerFixture("Netlify/accounts.json")));
        f.http->enqueue(Reply::json(status(R"("current":1)")));
        if (row.url) {
            const UsageSnapshot snapshot = NetlifyStrategy().fetch(f.context);
            EXPECT_EQ(f.http->lastRequest().url(), *row.url);
            // A pinned account is never looked up, so it has no name or plan.
            EXPECT_EQ(snapshot.identity.has_value(), true);
            // The organization comes from the account list, so it is present just when the list
            // was requested.
            EXPECT_EQ(snapshot.identity->organization.has_value(), row.requests == 2);
        } else {
            // Typed, it is refused with the forms' own reason, not as an address that could not be built.
            const std::optional<ProviderError> typed = test::fetchError(NetlifyStrategy(), f.context);
            ASSERT_TRUE(typed);
            EXPECT_TRUE(typed->isMissingSetting()) << typed->what();
            EXPECT_NE(std::string(typed->what()).find("cannot be read as the team ID"), std::string::npos);
        }
        // Zero for an unsafe pin shows that the check runs before the first request, not merely
        // before the build status.
        EXPECT_EQ(f.http->requestCount(), row.requests);
    }

    // A listed id is held to the same rule: the list is read, the build status never asked for.
    for (const test::PathText& unsafe : test::unsafePathTexts()) {
        SCOPED_TRACE("a listed id holding " + unsafe.name);
        auto f = fixture();
        // Dumping the text through the JSON library escapes quotes and control characters, so the
        // list stays valid and the refusal is caused by the id itself, not by a parse failure.
        f.http->enqueue(Reply::json(R"([{"id":)" + nlohmann::json(unsafe.text).dump() + "}]"));
        // The same text gives a different error here than when typed: a listed id is no setting
        // the user could correct, so it ends as a parse failure.
        EXPECT_EQ(test::fetchError(NetlifyStrategy(), f.context), unbuildable);
        EXPECT_EQ(f.http->requestCount(), 1u);
    }
}

TEST(NetlifyStrategy, firstAccountReadsOnlyTheFirstEntry) {
    using Account = NetlifyStrategy::Account;
    struct Row {
        const char* name;
        std::string body;
        std::optional<Account> expected; // absent: "this token can see no accounts"
    };
    // A wrong type costs only the optional fields: name 7 and a null type_name are dropped while
    // id "a" is kept. The id has no such leniency, and a first entry without one is not skipped in
    // favour of "b". The list is also checked as a whole, so [{"id":"a"},3] is refused although
    // its first entry is good.
    const Row rows[] = {
        {"several accounts use the first", test::providerFixture("Netlify/accounts.json"),
         Account{"5f3a9c21e4b0d8a7c6e1f002", "Acme Studio", "Pro"}},
        {"name and type of another type", R"([{"id":"a","name":7,"type_name":null}])",
         Account{"a", std::nullopt, std::nullopt}},
        {"a first entry without id, a later one with", R"([{"name":"x"},{"id":"b"}])", std::nullopt},
        {"a numeric id", R"([{"id":42}])", std::nullopt},
        {"an empty list", "[]", std::nullopt},
        {"a list holding a non-object", R"([{"id":"a"},3])", std::nullopt},
        {"an object at the top", R"({"id":"a"})", std::nullopt},
        {"not JSON", "<html>Sign in</html>", std::nullopt},
        {"truncated", R"([{"id":"a")", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.expected) {
            EXPECT_EQ(NetlifyStrategy::firstAccount(reply(row.body)), *row.expected);
        } else {
            try {
                (void)NetlifyStrategy::firstAccount(reply(row.body));
                // Without this line a call that returned normally would let the row pass. An
                // exception of another type leaves the try block and fails the test.
                ADD_FAILURE() << "an account was read";
            } catch (const ProviderError& error) {
                EXPECT_EQ(error, noAccounts);
            }
        }
    }
}

TEST(NetlifyStrategy, minutesFromAnObjectOrTheFirstOfAList) {
    using Minutes = NetlifyStrategy::Minutes;
    // A day-only end date is the start of that day in the user's zone.
    const TimeZone::ScopedOverride zone("Europe/Paris");
    // This text carries its own offset, so the zone override above does not move it.
    const Date end = test::dateAt("2026-04-01T00:00:00Z");
    struct Row {
        const char* name;
        std::string body;
        Minutes expected;
    };
    // Zero or negative allowances become no limit at all, so they can't be shown as a quota of
    // nothing. A missing or unreadable count is 0 instead. The day-only row shows the zone at
    // work: Paris is two hours ahead of UTC on 1 April, so the day starts at 22:00 UTC on 31
    // March. A numeric end date is dropped, not read as a timestamp.
    const Row rows[] = {
        {"an object", status(R"("current":120,"included_minutes":300,"period_end_date":"2026-04-01T00:00:00Z")"),
         Minutes{120, 300, end}},
        {"a list uses its first element", "[" + status(R"("current":5)") + "," + status(R"("current":9)") + "]",
         Minutes{5, std::nullopt, std::nullopt}},
        {"numbers as text", status(R"("current":"12.5","included_minutes":"60")"), Minutes{12.5, 60, std::nullopt}},
        {"no allowance when 0", status(R"("current":3,"included_minutes":0)"), Minutes{3, std::nullopt, std::nullopt}},
        {"no allowance when negative", status(R"("current":3,"included_minutes":-5)"),
         Minutes{3, std::nullopt, std::nullopt}},
        {"current missing counts 0", status(R"("included_minutes":300)"), Minutes{0, 300, std::nullopt}},
        {"current of another type counts 0", status(R"("current":{"v":1})"), Minutes{0, std::nullopt, std::nullopt}},
        {"a day-only end date", status(R"("period_end_date":"2026-04-01")"),
         Minutes{0, std::nullopt, test::dateAt("2026-04-01T00:00:00+02:00")}},
        {"an end date that is no text", status(R"("period_end_date":1775001600)"),
         Minutes{0, std::nullopt, std::nullopt}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(NetlifyStrategy::minutes(reply(row.body)), row.expected);
    }
}

// Runs the whole fetch, since the remaining figure is worked out after the minutes are parsed. 350
// used of 300 leaves 0, not -50, while used keeps the full 350. Without an allowance there is
// neither limit nor remaining.
TEST(NetlifyStrategy, snapshotArithmetic) {
    struct Row {
        const char* minutes;
        double used;
        std::optional<double> limit;
        std::optional<double> remaining;
    };
    const Row rows[] = {
        {R"("current":120,"included_minutes":300)", 120, 300, 180},
        {R"("current":350,"included_minutes":300)", 350, 300, 0},
        {R"("current":120)", 120, std::nullopt, std::nullopt},
        {R"("current":1.5e308,"included_minutes":1.7e308)", 1.5e308, 1.7e308, 0.2e308},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.minutes);
        auto f = fixture();
        // The pin skips the account lookup, so the single queued reply is the build status.
        f.context.overrides = {{"account", "acct"}};
        f.http->enqueue(Reply::json(status(row.minutes)));
        const UsageSnapshot snapshot = NetlifyStrategy().fetch(f.context);
        EXPECT_EQ(snapshot.used, row.used);
        EXPECT_EQ(snapshot.limit, row.limit);
        // Only the last row passes this threshold. 1.7e308 less 1.5e308 need not equal the literal
        // 0.2e308 to the last bit, so that row is compared with a tolerance of a few units in the
        // last place; the small figures are exact.
        if (row.remaining && *row.remaining > 1e300) {
            EXPECT_DOUBLE_EQ(*snapshot.remaining, *row.remaining);
        } else {
            EXPECT_EQ(snapshot.remaining, row.remaining);
        }
    }
}

TEST(NetlifyStrategy, failuresGiveTheirOwnErrors) {
    const ProviderError neither =
        ProviderError::parseFailed(provider, "the build status was neither an object nor a list");
    const ProviderError noMinutes = ProviderError::parseFailed(provider, "the build status carried no minutes block");
    struct Row {
        const char* name;
        std::string body;
        ProviderError expected;
    };
    // The first group never yields an object to look in: the text does not parse, or the top value
    // or the first list element has the wrong type. 1e999 belongs there because the JSON parser
    // itself rejects a number outside the range of a double. The last row parses, but 1.7e308 less
    // -1.7e308 is 3.4e308, beyond the largest double of about 1.8e308, so the subtraction
    // overflows and the figures are refused.
    const Row rows[] = {
        {"not JSON", "Service unavailable", neither},
        {"truncated", R"({"minutes":{"current":)", neither},
        {"an empty list", "[]", neither},
        {"a list of numbers", "[1,2]", neither},
        {"a string at the top", R"("ok")", neither},
        {"a number beyond any double", status(R"("current":1e999)"), neither},
        {"invalid UTF-8", "{\"minutes\":{\"x\":\"\xff\"}}", neither},
        {"no minutes, other members present", R"({"active":0,"build_count":4})", noMinutes},
        {"minutes of another type", R"({"minutes":[120]})", noMinutes},
        {"a list whose first has no minutes", R"([{"active":1}])", noMinutes},
        {"a negative count beside a huge allowance", status(R"("current":-1.7e308,"included_minutes":1.7e308)"),
         ProviderError::parseFailed(provider, "the figures were too large to read")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto f = fixture();
        f.context.overrides = {{"account", "acct"}};
        f.http->enqueue(Reply::json(row.body));
        EXPECT_EQ(test::fetchError(NetlifyStrategy(), f.context), row.expected);
    }

    // The lambda is needed because a default argument is not part of a function's type: fixture
    // itself can't be stored as a callable without parameters.
    const std::function<test::ProviderFixture()> make = [] { return fixture(); };
    // The mapping is checked once for each request: first with nothing answered beforehand, so the
    // status meets the account list, then with the list already answered, so it meets the build
    // status.
    test::expectStatusMapping(NetlifyStrategy(), make, {}, provider);
    test::expectStatusMapping(NetlifyStrategy(), make, {Reply::json(test::providerFixture("Netlify/accounts.json"))},
                              provider);

    // With the account pinned, the blank token is the only thing wanting, and it has to be noticed
    // before a request is sent.
    auto f = fixture(" \n");
    f.context.overrides = {{"account", "acct"}};
    EXPECT_EQ(test::fetchError(NetlifyStrategy(), f.context),
              ProviderError::missingCredentials(provider, "Paste a Netlify personal access token."));
    EXPECT_EQ(f.http->requestCount(), 0u);

    auto transport = fixture();
    // A transport failure leaves fetch as the HTTP error it was, not turned into a provider error,
    // and the count of 1 shows that the strategy does not try again.
    transport.http->enqueue(Reply::error(HTTPAPIError::timedOut()));
    EXPECT_THROW((void)NetlifyStrategy().fetch(transport.context), HTTPAPIError);
    EXPECT_EQ(transport.http->requestCount(), 1u);
}

} // namespace
} // namespace tw
