// Sentry event counts: the exact requests and query, pinned and listed slugs, the window's days,
// how outcomes are counted and lined up with the intervals, and every failure.
#include "Foundation/URLComponents.hpp"
#include "Providers/Sentry/SentryDescriptor.hpp"
#include "Providers/Sentry/SentryStrategy.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/AccountScoped/AccountScopedHarness.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

using test::Reply;

// Exercises SentryStrategy in two stages: finding the organisation, either pinned in the overrides
// or read from the first listed entry, and then reading that organisation's daily event counts.
// Tests of fetch queue replies in the order the requests go out, so the list comes before the
// statistics unless a slug is pinned. Two tables call firstOrganization and stats directly to
// cover odd bodies. Most fetch tests make their own fixture, so queued replies and request counts
// do not leak between cases.
const std::string provider = "Sentry";
const ProviderError unbuildable = ProviderError::parseFailed(provider, "could not build the stats URL");
const ProviderError noOrganizations =
    ProviderError::notAvailable(provider, "this token can see no organisations. Check it has org:read.");

// The default token is padded so that the request test also proves trimming. A test can pass a
// token of its own, such as a blank one, to reach the credential check.
test::ProviderFixture fixture(std::optional<std::string> token = " sntrys_tok\n") {
    return test::ProviderFixture({"sentry.io"}, std::move(token));
}

HTTPResponse reply(std::string_view body) {
    return HTTPResponse(200, {}, std::vector<uint8_t>(body.begin(), body.end()));
}

// The period is the one part that varies; the order of the items matters because whole lists are
// compared.
std::vector<URLQueryItem> statsQuery(std::string_view period) {
    return {{"field", "sum(quantity)"},
            {"groupBy", "outcome"},
            {"category", "error"},
            {"statsPeriod", std::string(period)},
            {"interval", "1d"}};
}

// Statistics without intervals or groups still make a successful fetch, so tests about the request
// or the slug can use this as a neutral answer.
const std::string emptyStats = R"({"intervals":[],"groups":[]})";

TEST(SentryStrategy, listsOrganizationsThenReadsTheFirstOnesStatistics) {
    auto f = fixture();
    // Replies are used up in order: the organisation list must be queued before the statistics.
    f.http->enqueue(Reply::json(test::providerFixture("Sentry/organizations.json")));
    f.http->enqueue(Reply::json(test::providerFixture("Sentry/stats.json")));
    const UsageSnapshot snapshot = SentryStrategy().fetch(f.context);

    const std::vector<test::RecordedRequest> sent = f.http->requests();
    // The checks below index into the list, so the test must stop here if a request is missing.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].url(), "https://sentry.io/api/0/organizations/");
    EXPECT_EQ(sent[1].request.url.path(), "/api/0/organizations/acme/stats_v2/");
    EXPECT_EQ(test::queryOf(sent[1]), statsQuery("30d"));
    // The full address is compared as well as the parsed query, because this is where the encoding
    // shows: the parentheses of sum(quantity) must go out as %28 and %29.
    EXPECT_EQ(sent[1].url(), "https://sentry.io/api/0/organizations/acme/stats_v2/"
                             "?field=sum%28quantity%29&groupBy=outcome&category=error&statsPeriod=30d&interval=1d");
    for (const test::RecordedRequest& request : sent) {
        EXPECT_EQ(request.method(), "GET");
        EXPECT_EQ(request.request.headers,
                  (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                      {"Authorization", "Bearer sntrys_tok"}}));
        EXPECT_EQ(request.request.timeout, 15);
        EXPECT_FALSE(request.request.body.has_value());
    }

    EXPECT_EQ(snapshot.accountID, f.context.accountID);
    EXPECT_EQ(snapshot.providerID, ProviderID::sentry);
    EXPECT_EQ(snapshot.used, 120);
    EXPECT_EQ(snapshot.limit, std::nullopt);
    EXPECT_EQ(snapshot.remaining, std::nullopt);
    EXPECT_EQ(snapshot.resetsAt, std::nullopt);
    EXPECT_EQ(snapshot.unit, UsageUnit::requests);
    EXPECT_EQ(snapshot.fetchedAt, f.context.now);
    EXPECT_EQ(snapshot.sourceLabel, "sentry.stats-v2");
    EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, "Acme Inc", std::nullopt}));
    // Filtered events count nowhere; rate-limited and abuse are the dropped ones.
    EXPECT_EQ(snapshot.extraWindows, (std::vector<NamedWindow>{{"rate-limited", "Dropped, over quota", 7, std::nullopt,
                                                                UsageUnit::requests, std::nullopt}}));
    // The days add up to 30 + 50 + 40 = 120, the accepted figure in used. The last of them, 40, is
    // the summary's value for today.
    const std::vector<DailySpend> daily = {
        {test::dateAt("2026-03-08T00:00:00Z"), 30, 0, std::nullopt},
        {test::dateAt("2026-03-09T00:00:00Z"), 50, 0, std::nullopt},
        {test::dateAt("2026-03-10T00:00:00Z"), 40, 0, std::nullopt},
    };
    EXPECT_EQ(snapshot.spendSummary,
              f.context.windowSummary(SpendSummary(UsageUnit::requests, 40, 0, 120, 0, 30, std::nullopt, "", daily,
                                                   "Sentry's organisation event counts, accepted only", false, false,
                                                   false, true, "USD")));
}

TEST(SentryStrategy, aPinnedSlugSendsOneRequestAndOnlySafeSlugsReachThePath) {
    auto pinned = fixture();
    // The pin is trimmed at both ends. What remains uses hyphen, underscore, dot and tilde, which
    // a path takes without escaping, so it must arrive unchanged.
    pinned.context.overrides = {{"organization", "  my-org_1.x~ \n"}};
    pinned.http->enqueue(Reply::json(emptyStats));
    const UsageSnapshot snapshot = SentryStrategy().fetch(pinned.context);
    ASSERT_EQ(pinned.http->requestCount(), 1u);
    EXPECT_EQ(pinned.http->lastRequest().request.url.path(), "/api/0/organizations/my-org_1.x~/stats_v2/");
    // The pin shows as written, since the service was never asked for its name.
    EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, "my-org_1.x~", std::nullopt}));

    // A pin of whitespace counts as no pin, so the strategy falls back to the list and sends two
    // requests.
    auto blank = fixture();
    blank.context.overrides = {{"organization", " \t"}};
    blank.http->enqueue(Reply::json(R"([{"slug":"listed"}])"));
    blank.http->enqueue(Reply::json(emptyStats));
    // The listed entry has no name, so the slug is shown in its place.
    EXPECT_EQ(SentryStrategy().fetch(blank.context).identity->organization, "listed");
    EXPECT_EQ(blank.http->requestCount(), 2u);

    for (const test::PathText& unsafe : test::unsafePathTexts()) {
        SCOPED_TRACE(unsafe.name);
        auto f = fixture();
        f.context.overrides = {{"organization", unsafe.text}};
        // Typed, it is refused with the forms' own reason, not as an address that could not be built.
        const std::optional<ProviderError> typed = test::fetchError(SentryStrategy(), f.context);
        ASSERT_TRUE(typed);
        EXPECT_TRUE(typed->isMissingSetting()) << typed->what();
        EXPECT_NE(std::string(typed->what()).find("cannot be read as the organization"), std::string::npos);
        // A bad pin is refused before the network is used, so no request carries the token.
        EXPECT_EQ(f.http->requestCount(), 0u);

        auto listed = fixture();
        // dump() quotes and escapes the text, so a slug with a quote or backslash still forms
        // valid JSON and the test reaches the slug check, not a parse error.
        listed.http->enqueue(Reply::json(R"([{"slug":)" + nlohmann::json(unsafe.text).dump() + "}]"));
        // A slug from the service gets a different error from a typed one, since there is no
        // setting for the user to correct. The count of 1 below shows that the list was read and
        // the statistics request was not sent.
        EXPECT_EQ(test::fetchError(SentryStrategy(), listed.context), unbuildable);
        EXPECT_EQ(listed.http->requestCount(), 1u);
    }
}

TEST(SentryStrategy, statsPeriodFollowsTheWindowDays) {
    // The period has a floor of one day: 0 and -3 both ask for "1d", while 14 and 90 pass through.
    const std::pair<int64_t, const char*> rows[] = {{14, "14d"}, {0, "1d"}, {-3, "1d"}, {1, "1d"}, {90, "90d"}};
    for (const auto& [days, period] : rows) {
        SCOPED_TRACE(days);
        auto f = fixture();
        f.context.windowDays = days;
        f.context.overrides = {{"organization", "acme"}};
        f.http->enqueue(Reply::json(emptyStats));
        const UsageSnapshot snapshot = SentryStrategy().fetch(f.context);
        EXPECT_EQ(test::queryOf(f.http->lastRequest()), statsQuery(period));
        // The summary must report the raised value too, or its label would disagree with the
        // period that was asked for.
        EXPECT_EQ(snapshot.spendSummary->windowDays, std::max<int64_t>(days, 1));
    }
}

TEST(SentryStrategy, firstOrganizationLooksOnlyAtTheFirstEntry) {
    using Organization = SentryStrategy::Organization;
    struct Row {
        const char* name;
        std::string body;
        std::optional<Organization> expected; // absent: no organisations
    };
    // A later entry with a slug does not rescue a first one without it, yet a non-object later in
    // the list voids it even though the first entry is good. Bodies that are not JSON end in the
    // same "no organisations" error and not in a parse failure. A name of the wrong type is simply
    // dropped.
    const Row rows[] = {
        {"three, the first is read", test::providerFixture("Sentry/organizations.json"),
         Organization{"acme", "Acme Inc"}},
        {"a name of another type", R"([{"slug":"a","name":{}}])", Organization{"a", std::nullopt}},
        {"a first entry without slug, a later one with", R"([{"name":"A"},{"slug":"b"}])", std::nullopt},
        {"a numeric slug", R"([{"slug":3}])", std::nullopt},
        {"an empty list", "[]", std::nullopt},
        {"a list holding a non-object", R"([{"slug":"a"},null])", std::nullopt},
        {"an object at the top", R"({"slug":"a"})", std::nullopt},
        {"HTML", "<!DOCTYPE html><html></html>", std::nullopt},
        {"truncated", R"([{"slug":"a")", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.expected) {
            EXPECT_EQ(SentryStrategy::firstOrganization(reply(row.body)), *row.expected);
        } else {
            try {
                (void)SentryStrategy::firstOrganization(reply(row.body));
                // Reached when the call returns instead of throwing. Without this line such a row
                // would pass unnoticed.
                ADD_FAILURE() << "an organisation was read";
            } catch (const ProviderError& error) {
                EXPECT_EQ(error, noOrganizations);
            }
        }
    }
}

TEST(SentryStrategy, statsCountOutcomesAndLineTheSeriesUpWithTheIntervals) {
    const std::string days = R"("intervals":["2026-03-09T00:00:00Z","2026-03-10T00:00:00Z"])";
    // The raw strings use the delimiter j because the text contains )" after sum(quantity, which
    // would end a plain raw string. Total and series are pasted in as JSON, so a row can pass
    // numbers, quoted text, arrays or objects.
    const auto group = [](std::string_view outcome, std::string_view total, std::string_view series) {
        return R"j({"by":{"outcome":")j" + std::string(outcome) + R"j("},"totals":{"sum(quantity)":)j" +
               std::string(total) + R"j(},"series":{"sum(quantity)":)j" + std::string(series) + "}}";
    };
    // Wraps the groups with the two shared intervals. Rows that need other intervals, or none,
    // write their body out by hand.
    const auto groups = [&](std::initializer_list<std::string> members) {
        std::string joined;
        for (const std::string& member : members) {
            joined += (joined.empty() ? "" : ",") + member;
        }
        return "{" + days + R"(,"groups":[)" + joined + "]}";
    };
    struct Row {
        const char* name;
        std::string body;
        std::vector<double> daily;
        double accepted;
        double dropped;
    };
    // Accepted comes from the group's total and not from its series: a total of 100 stays 100
    // beside [1,2]. The series fills the days by position, cut when too long and padded with 0
    // when short. Two groups of one outcome are added day by day, so [1,1] and [2,3] give 3 and 4.
    // Dropped adds 1 + 2 + 4 = 7 from rate_limited, abuse and cardinality_limited; filtered and
    // invalid count nowhere, and the filtered [8,8] stays out of the daily values.
    const Row rows[] = {
        {"a total that differs from its series", groups({group("accepted", "100", "[1,2]")}), {1, 2}, 100, 0},
        {"two accepted groups add up",
         groups({group("accepted", "1", "[1,1]"), group("accepted", "2", "[2,3]")}),
         {3, 4},
         3,
         0},
        {"a longer series is cut", groups({group("accepted", "9", "[1,2,3,4]")}), {1, 2}, 9, 0},
        {"a shorter series leaves 0", groups({group("accepted", "9", "[5]")}), {5, 0}, 9, 0},
        {"text and null in the series", groups({group("accepted", R"("7")", R"(["4",null])")}), {4, 0}, 7, 0},
        {"a series of another type", groups({group("accepted", "7", R"({"a":1})")}), {0, 0}, 7, 0},
        {"every dropped outcome",
         groups({group("rate_limited", "1", "[]"), group("abuse", "2", "[]"), group("cardinality_limited", "4", "[]"),
                 group("filtered", "8", "[8,8]"), group("invalid", "16", "[]")}),
         {0, 0},
         0,
         7},
        {"a group without outcome counts nowhere", groups({R"j({"totals":{"sum(quantity)":5}})j"}), {0, 0}, 0, 0},
        {"a total of another type counts 0", groups({group("accepted", "[1]", "[]")}), {0, 0}, 0, 0},
        {"an unparsable interval is dropped and the series follows the rest",
         R"({"intervals":["yesterday","2026-03-10T00:00:00Z"],"groups":[)" + group("accepted", "3", "[3]") + "]}",
         {3},
         3,
         0},
        {"intervals holding a non-text are none", R"({"intervals":["2026-03-10T00:00:00Z",5],"groups":[]})", {}, 0, 0},
        {"no intervals", R"({"groups":[)" + group("accepted", "3", "[3]") + "]}", {}, 3, 0},
        {"groups of another type", "{" + days + R"(,"groups":{"accepted":1}})", {0, 0}, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SentryStrategy::Stats stats = SentryStrategy::stats(reply(row.body));
        // Values alone are compared, so the table checks how the series lines up but not the dates
        // of the days.
        std::vector<double> values;
        for (const DailySpend& day : stats.daily) {
            values.push_back(day.value);
        }
        EXPECT_EQ(values, row.daily);
        EXPECT_EQ(stats.accepted, row.accepted);
        EXPECT_EQ(stats.rateLimited, row.dropped);
    }

    // Without intervals the summary has no today; dropped totals of 0 give no window.
    auto f = fixture();
    // Pinning the slug skips the list request, so the one queued reply goes to the statistics.
    f.context.overrides = {{"organization", "acme"}};
    f.http->enqueue(
        Reply::json(R"({"groups":[)" + group("accepted", "3", "[3]") + "," + group("rate_limited", "0", "[]") + "]}"));
    const UsageSnapshot snapshot = SentryStrategy().fetch(f.context);
    EXPECT_EQ(snapshot.used, 3);
    EXPECT_TRUE(snapshot.extraWindows.empty());
    EXPECT_EQ(snapshot.spendSummary->todayValue, 0);
    // This flag separates "today is unknown" from a measured 0, which todayValue alone cannot
    // show.
    EXPECT_FALSE(snapshot.spendSummary->reportsToday);
    EXPECT_TRUE(snapshot.spendSummary->daily.empty());
}

TEST(SentryStrategy, failuresGiveTheirOwnErrors) {
    std::string huge = R"({"intervals":["2026-03-10T00:00:00Z"],"groups":[)";
    // Each 1e308 fits in a double, but the second addition already passes the limit of about
    // 1.8e308, in the totals and in the one day's value alike.
    for (int i = 0; i < 3; ++i) {
        huge +=
            std::string(i == 0 ? "" : ",") +
            R"j({"by":{"outcome":"accepted"},"totals":{"sum(quantity)":1e308},"series":{"sum(quantity)":[1e308]}})j";
    }
    huge += "]}";
    // Names and bodies are owned strings because the loop below copies in pairs that come from a
    // helper.
    struct Row {
        std::string name;
        std::string body;
        ProviderError expected;
    };
    std::vector<Row> rows = {
        {"counts that add up beyond any number", huge,
         ProviderError::parseFailed(provider, "the figures were too large to read")},
    };
    // Statistics that are not an object are a parse failure, in contrast to the organisation list,
    // where an unreadable body means no organisations.
    for (const auto& [name, body] : test::bodiesThatAreNoObject()) {
        rows.push_back({name, body, ProviderError::parseFailed(provider, "the response was not a JSON object")});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto f = fixture();
        f.context.overrides = {{"organization", "acme"}};
        f.http->enqueue(Reply::json(row.body));
        EXPECT_EQ(test::fetchError(SentryStrategy(), f.context), row.expected);
    }

    // Passed as a factory, so the helper can build fixtures itself instead of sharing one with
    // used replies.
    const std::function<test::ProviderFixture()> make = [] { return fixture(); };
    test::expectStatusMapping(SentryStrategy(), make, {}, provider);
    // With the list answered first, the failing status meets the statistics request; in the call
    // above it meets the list request. Both stages must map statuses to the same errors.
    test::expectStatusMapping(SentryStrategy(), make, {Reply::json(R"([{"slug":"acme"}])")}, provider);

    // A token of two spaces is empty after trimming, so the fetch must stop before the
    // organisation list is requested.
    auto f = fixture("  ");
    EXPECT_EQ(test::fetchError(SentryStrategy(), f.context),
              ProviderError::missingCredentials(provider, "Paste a Sentry auth token with org:read."));
    EXPECT_EQ(f.http->requestCount(), 0u);
}

} // namespace
} // namespace tw
