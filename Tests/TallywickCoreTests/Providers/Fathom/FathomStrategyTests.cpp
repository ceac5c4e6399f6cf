// Fathom Analytics: the one day-grouped aggregation request, the rows it returns and the window
// ratios kept per day.
#include "Foundation/TimeZone.hpp"
#include "Providers/Fathom/FathomDescriptor.hpp"
#include "Providers/Fathom/FathomStrategy.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/ProviderErrorPrinter.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;
using test::Reply;

// Every status but 200 fails; a 404 like any other status that is not a refusal of the key.
std::vector<test::StatusCase> statusCases(Date now) {
    std::vector<test::StatusCase> cases = test::statusCases("Fathom Analytics", now);
    cases.push_back(
        {"404", Reply::status(404, "Not Found"), ProviderError::apiError("Fathom Analytics", 404, "Not Found")});
    return cases;
}

// The figures stored for one day. Bounces and duration are sums, not the rates the API sends: 10
// visits at a 40 percent bounce rate are stored as 4, and 10 visits averaging 60 as 600. Visits
// are stored beside them because both ratios divide by them.
std::map<std::string, double> figures(double visits, double pageviews, double bounces, double duration) {
    return {{"visits", visits}, {"pageviews", pageviews}, {"bounces", bounces}, {"duration", duration}};
}

// Returns a reference into the summary, so the summary must outlive it. The metrics must be
// present, since the optional is dereferenced unchecked; an unknown id throws, which fails the
// test.
const SpendMetric& metric(const SpendSummary& summary, const std::string& id) {
    for (const SpendMetric& m : *summary.metrics) {
        if (m.id == id) {
            return m;
        }
    }
    throw std::out_of_range("no metric " + id);
}

class FathomFetch : public ::testing::Test {
protected:
    // Declared first, so the zone is in force before the members below are built and until after
    // they are destroyed.
    const TimeZone::ScopedOverride zone{"America/Los_Angeles"};
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    // Eight in the evening on the 28th in Los Angeles is already 03:00 on the 29th in UTC, so code
    // that took its days from UTC would fail these tests.
    Date now = dateAt("2026-09-28T20:00:00-07:00");
    // Token and site ID both carry stray whitespace, which must be gone from the request.
    FetchContext context =
        test::providerContext(FathomDescriptor::descriptor(), http, now, " fat_token\n", " ABCDEFGH ");

    UsageSnapshot fetch() const { return FathomStrategy().fetch(context); }
    // Runs a real fetch, so a case that gets as far as sending must queue its reply first.
    ProviderError failure() const {
        return test::providerErrorOf([&] { (void)fetch(); });
    }
    // Goes straight to the parsing step with a 200, leaving out credentials, request and status
    // checks.
    SpendSummary summaryOf(const std::string& body) const {
        return FathomStrategy::summarize(HTTPResponse(200, {}, {body.begin(), body.end()}), now);
    }
};

TEST_F(FathomFetch, oneAggregationOfTheLastThirtyLocalDays) {
    // The asked-for 90 days must have no effect: both the request and the summary stay at 30.
    context.windowDays = 90;
    http->enqueue(Reply::json(test::providerFixture("Fathom", "aggregations.json")));
    const UsageSnapshot snapshot = fetch();

    ASSERT_EQ(http->requestCount(), 1u);
    const test::RecordedRequest request = http->lastRequest();
    EXPECT_EQ(request.method(), "GET");
    EXPECT_EQ(test::addressOf(request), "https://api.usefathom.com/v1/aggregations");
    // The order of the parameters is part of the comparison. 30 August to 28 September is 30 days
    // with both ends counted, and the range runs to the last second of today although it is only
    // 20:00.
    EXPECT_EQ(test::queryOf(request), (std::vector<URLQueryItem>{
                                          {"entity", "pageview"},
                                          {"entity_id", "ABCDEFGH"},
                                          {"aggregates", "visits,uniques,pageviews,avg_duration,bounce_rate"},
                                          {"date_grouping", "day"},
                                          {"date_from", "2026-08-30 00:00:00"},
                                          {"date_to", "2026-09-28 23:59:59"},
                                          {"sort_by", "timestamp:asc"},
                                      }));
    // The space of the dates goes out as "%20", never as "+".
    EXPECT_NE(request.url().find("date_from=2026-08-30%2000%3A00%3A00"), std::string::npos) << request.url();
    EXPECT_EQ(request.request.headers, (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                                           {"Authorization", "Bearer fat_token"}}));
    EXPECT_EQ(request.request.timeout, 30);
    EXPECT_EQ(request.allowedHosts, std::vector<std::string>{"api.usefathom.com"});

    ASSERT_TRUE(snapshot.spendSummary.has_value());
    const SpendSummary& summary = *snapshot.spendSummary;
    // There is one entry for each day, oldest first, so index 0 is 30 August, 28 is yesterday and
    // 29 is today. The indexed checks below rely on this size.
    ASSERT_EQ(summary.daily.size(), 30u);
    // A bounce rate of 40 is a percentage, 0.4 a fraction, and 1 stays 1.
    EXPECT_EQ(summary.daily.front(), (DailySpend{dateAt("2026-08-30T00:00:00-07:00"), 10, 0, figures(10, 25, 4, 600)}));
    EXPECT_EQ(summary.daily[1], (DailySpend{dateAt("2026-08-31T00:00:00-07:00"), 0, 0, figures(0, 0, 0, 0)}));
    EXPECT_EQ(summary.daily[28], (DailySpend{dateAt("2026-09-27T00:00:00-07:00"), 30, 0, figures(30, 70, 12, 600)}));
    // Dated by "timestamp" when there is no "date"; a null "date" is skipped without falling back.
    EXPECT_EQ(summary.daily.back(), (DailySpend{dateAt("2026-09-28T00:00:00-07:00"), 4, 0, figures(4, 6, 4, 0)}));
    EXPECT_EQ(summary.todayValue, 4);
    // The window adds the daily visits: 10 + 30 + 4.
    EXPECT_EQ(summary.windowValue, 44);
    EXPECT_EQ(summary.windowDays, 30);
    ASSERT_TRUE(summary.metrics.has_value());
    ASSERT_EQ(summary.metrics->size(), 3u);
    // Page views add up the same way: 25 + 70 + 6.
    EXPECT_EQ((*summary.metrics)[0],
              (SpendMetric{"pageviews", "Page views", 101, SpendMetric::Kind::count, std::nullopt}));
    EXPECT_EQ((*summary.metrics)[1].id, "bounce_rate");
    EXPECT_EQ((*summary.metrics)[1].title, "Bounce rate");
    EXPECT_EQ((*summary.metrics)[1].kind, SpendMetric::Kind::percent);
    // These names are keys of the daily figures, with the dividend first and the divisor second.
    EXPECT_EQ((*summary.metrics)[1].ratioOf, (std::vector<std::string>{"bounces", "visits"}));
    // The ratio is taken over the summed days: 4 + 12 + 4 bounces over 44 visits, about 0.45.
    // Averaging the daily rates of 0.4, 0.4 and 1 would give 0.6 and let a day of 4 visits count
    // as much as one of 30.
    EXPECT_DOUBLE_EQ((*summary.metrics)[1].value, 20.0 / 44);
    EXPECT_EQ((*summary.metrics)[2].id, "avg_duration");
    EXPECT_EQ((*summary.metrics)[2].title, "Avg. visit");
    EXPECT_EQ((*summary.metrics)[2].kind, SpendMetric::Kind::duration);
    EXPECT_EQ((*summary.metrics)[2].ratioOf, (std::vector<std::string>{"duration", "visits"}));
    // Total visit time over total visits: 600 + 600 + 0 over 44.
    EXPECT_DOUBLE_EQ((*summary.metrics)[2].value, 1200.0 / 44);
    EXPECT_EQ(summary.source, "Fathom's aggregations API, daily unique site visits");
    EXPECT_EQ(summary.unit, UsageUnit::visitors);
    EXPECT_EQ(summary.currencyCode, "USD");
    EXPECT_TRUE(summary.reportsToday);

    EXPECT_EQ(snapshot.providerID, ProviderID::fathom);
    // Usage is today's visitors, not the window's 44.
    EXPECT_EQ(snapshot.used, 4);
    EXPECT_EQ(snapshot.sourceLabel, "fathom.aggregations");
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_EQ(snapshot.unit, UsageUnit::visitors);
}

TEST_F(FathomFetch, theSiteIdIsOneEncodedQueryValue) {
    // Each expected text ends in "&", the start of the next parameter, which proves that the value
    // stops exactly there.
    struct Row {
        const char* site;
        const char* encoded;
    };
    // Sent raw, the first ID would end at its "&" and add a second "entity" parameter. A raw "+"
    // could be read back as a space, and a raw "#" would cut off the rest of the query. The last
    // ID is not ASCII and goes out as its UTF-8 bytes.
    const Row rows[] = {
        {"AB&entity=event", "entity_id=AB%26entity%3Devent&"},
        {"a b+c", "entity_id=a%20b%2Bc&"},
        {"x#y/z?", "entity_id=x%23y%2Fz%3F&"},
        {"١٢", "entity_id=%D9%A1%D9%A2&"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.site);
        const std::optional<URL> url = FathomStrategy::url(row.site, now);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->host(), "api.usefathom.com");
        EXPECT_EQ(url->path(), "/v1/aggregations");
        EXPECT_NE(url->absoluteString().find(row.encoded), std::string::npos) << url->absoluteString();
        const std::vector<URLQueryItem> items = URLComponents(*url).queryItems.value();
        // Still seven parameters, and the next check decodes the ID back to the original text, so
        // nothing leaked out of the value or was lost from it.
        ASSERT_EQ(items.size(), 7u);
        EXPECT_EQ(items[1], (URLQueryItem{"entity_id", row.site}));
    }
}

TEST_F(FathomFetch, daysFollowTheUsersZone) {
    // London, the day after clocks went back: 30 local days, and "today" is still the 26th at 23:30.
    const TimeZone::ScopedOverride london("Europe/London");
    // London is on UTC again by this date, so 23:30 UTC is 23:30 local.
    const Date late = dateAt("2026-10-26T23:30:00Z");
    const std::vector<URLQueryItem> items = URLComponents(*FathomStrategy::url("S", late)).queryItems.value();
    EXPECT_EQ(items[4], (URLQueryItem{"date_from", "2026-09-27 00:00:00"}));
    EXPECT_EQ(items[5], (URLQueryItem{"date_to", "2026-10-26 23:59:59"}));
    // Dates in the reply name local days and carry no offset; they are matched to days in the zone
    // in force.
    const std::string body = R"([{"date":"2026-10-25","visits":2},{"date":"2026-10-26","visits":3}])";
    const SpendSummary summary = FathomStrategy::summarize(HTTPResponse(200, {}, {body.begin(), body.end()}), late);
    ASSERT_EQ(summary.daily.size(), 30u);
    // Summer time still held on the first day, so its midnight is 23:00 UTC on the 26th. Counting
    // back 29 times 24 hours from the last midnight would land an hour late, because 25 October is
    // 25 hours long.
    EXPECT_EQ(summary.daily.front().day, dateAt("2026-09-27T00:00:00+01:00"));
    EXPECT_EQ(summary.daily[28], (DailySpend{dateAt("2026-10-25T00:00:00+01:00"), 2, 0, figures(2, 0, 0, 0)}));
    EXPECT_EQ(summary.daily.back().day, dateAt("2026-10-26T00:00:00Z"));
    EXPECT_EQ(summary.todayValue, 3);
}

TEST_F(FathomFetch, bouncesAndVisitTimeAreKeptAsSumsForTheRatios) {
    // The rows text is the inside of a JSON array. The bounces are those of today alone, while
    // both ratios cover the whole window.
    struct Row {
        const char* name;
        std::string rows;
        double bounces;
        double bounceRate;
        double averageVisit;
    };
    // Weighted by visits, 10 times 60 plus 30 times 20 is 1200, and over 40 visits that is 30,
    // where a plain mean would give 40. Two rows of one day give 5 + 0 bounces over 20 visits, so
    // 0.25; the time of day in the second does not make it another day. With no visits both ratios
    // are 0 instead of a division by zero.
    const Row rows[] = {
        {"a percentage", R"({"date":"2026-09-28","visits":10,"bounce_rate":40})", 4, 0.4, 0},
        {"a fraction", R"({"date":"2026-09-28","visits":10,"bounce_rate":0.4})", 4, 0.4, 0},
        {"one is a fraction", R"({"date":"2026-09-28","visits":10,"bounce_rate":1})", 10, 1, 0},
        {"a hundred percent", R"({"date":"2026-09-28","visits":"10","bounce_rate":"100"})", 10, 1, 0},
        {"no visits", R"({"date":"2026-09-28","visits":0,"bounce_rate":0.5,"avg_duration":30})", 0, 0, 0},
        {"visit time weighted by visits",
         R"({"date":"2026-09-27","visits":10,"avg_duration":60},{"date":"2026-09-28","visits":30,"avg_duration":"20"})",
         0, 0, 30},
        {"rows of one day add up",
         R"({"date":"2026-09-28","visits":10,"bounce_rate":0.5},{"date":"2026-09-28 12:00:00","visits":10,"bounce_rate":0})",
         5, 0.25, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SpendSummary summary = summaryOf("[" + row.rows + "]");
        EXPECT_DOUBLE_EQ(summary.daily.back().metrics->at("bounces"), row.bounces);
        EXPECT_DOUBLE_EQ(metric(summary, "bounce_rate").value, row.bounceRate);
        EXPECT_DOUBLE_EQ(metric(summary, "avg_duration").value, row.averageVisit);
    }
}

TEST_F(FathomFetch, whichRowsAreRead) {
    struct Row {
        const char* name;
        std::string body;
        double today;
    };
    // A row whose day can't be read is skipped, and the fetch still succeeds. A "date" of the
    // wrong type does not let "timestamp" step in; only a missing "date" does. A mistyped figure
    // counts as 0 without dropping its row.
    const Row rows[] = {
        {"an empty list", "[]", 0},
        {"a list object", R"({"data":[{"date":"2026-09-28","visits":7}],"meta":{}})", 7},
        {"a date that is not text does not fall back", R"([{"date":20260928,"timestamp":"2026-09-28","visits":7}])", 0},
        {"a timestamp that is not text", R"([{"timestamp":1790000000,"visits":7}])", 0},
        {"no date at all", R"([{"visits":7}])", 0},
        {"a date that is no day", R"([{"date":"28/09/2026","visits":7}])", 0},
        {"mistyped figures count 0", R"([{"date":"2026-09-28","visits":{"n":7},"pageviews":[1]}])", 0},
        {"large but finite figures are kept", R"([{"date":"2026-09-28","visits":1e300}])", 1e300},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SpendSummary summary = summaryOf(row.body);
        // The days come from the clock and not from the rows, so even an empty list gives 30 of
        // them.
        ASSERT_EQ(summary.daily.size(), 30u);
        EXPECT_EQ(summary.todayValue, row.today);
    }

    // Here the whole reply is refused. One entry that is not an object is enough, even next to a
    // good row, whereas an object with a bad date is merely skipped. An error object sent with
    // status 200 must not pass for a site without visitors.
    const ProviderError notDays = ProviderError::parseFailed("Fathom Analytics", "the response was not a list of days");
    std::vector<std::string> bodies{R"({"error":"Site not found"})", R"({"data":{"date":"2026-09-28"}})",
                                    R"({"data":[{"date":"2026-09-28"}, 3]})", R"([{"date":"2026-09-28"}, "x"])",
                                    R"("[]")"};
    // Only the bodies are needed, since the trace below prints the body itself.
    for (const auto& [name, body] : test::unreadableBodies()) {
        bodies.push_back(body);
    }
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        http->enqueue(Reply::json(body));
        EXPECT_EQ(failure(), notDays);
    }

    // Sums that overflow are refused rather than shown or stored as infinite.
    http->enqueue(Reply::json(R"([{"date":"2026-09-28","visits":1e200,"avg_duration":1e200}])"));
    // Each figure is finite alone, but visits times average duration is 1e400, beyond the largest
    // double of about 1.8e308. The 1e300 visits accepted above had no such product.
    EXPECT_EQ(failure(), ProviderError::parseFailed("Fathom Analytics", "the figures were too large to read"));
}

TEST_F(FathomFetch, everyStatusButOKFails) {
    for (const test::StatusCase& row : statusCases(now)) {
        SCOPED_TRACE(row.name);
        // One reply is queued for each fetch, so every case meets its own status.
        http->enqueue(row.reply);
        EXPECT_EQ(failure(), row.expected);
    }
}

TEST_F(FathomFetch, credentialsAreCheckedBeforeAnyRequest) {
    const ProviderError noToken = ProviderError::missingCredentials("Fathom Analytics", "Paste a Fathom API token.");
    const ProviderError noSite =
        ProviderError::missingCredentials("Fathom Analytics", "Paste the site ID from Fathom's site settings.");
    struct Row {
        std::optional<std::string> token;
        std::optional<std::string> site;
        ProviderError expected;
    };
    // When both are blank the token is reported first, so the user is asked for one thing at a
    // time.
    const Row rows[] = {
        {std::nullopt, "ABCDEFGH", noToken},
        {"  ", "  ", noToken},
        {"fat_token", std::nullopt, noSite},
        {"fat_token", " \n\t", noSite},
    };
    for (const Row& row : rows) {
        // Both fields are set on every pass, so no row inherits a value from the one before.
        context.secret = row.token;
        context.secondarySecret = row.site;
        EXPECT_EQ(failure(), row.expected);
    }
    // Covers all four rows, and has to come before the fetch below, which does send.
    EXPECT_EQ(http->requestCount(), 0u);

    context.secret = "fat_token";
    context.secondarySecret = "ABCDEFGH";
    // With valid credentials back in place the fetch reaches the transport, and a cancellation
    // must come out as the transport's own error, not as a provider failure.
    http->enqueue(Reply::error(HTTPAPIError::cancelled()));
    EXPECT_THROW((void)fetch(), HTTPAPIError);
}

} // namespace
} // namespace tw
