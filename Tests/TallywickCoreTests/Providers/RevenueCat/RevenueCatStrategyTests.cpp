// RevenueCat: the project looked up or pinned, the window's and today's revenue requests, the
// overview figures that may fail quietly, and the failures that end the fetch.
#include "Concurrency/Task.hpp"
#include "Foundation/TimeZone.hpp"
#include "Providers/RevenueCat/RevenueCatDescriptor.hpp"
#include "Providers/RevenueCat/RevenueCatStrategy.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/ProviderErrorPrinter.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;
using test::Reply;

// Drives the RevenueCat strategy through scripted replies and checks the requests it sends and the
// snapshot it builds. Replies are used up in request order: the project list, the window's
// revenue, today's revenue, then the overview, with the first left out when a project is pinned. A
// failure in one of the revenue steps or in the lookup ends the fetch, so a test queues good
// answers up to the step it wants to break. A failed overview only changes the metrics, unless the
// failure is a cancellation. Some loops share one client across cases and rely on each fetch using
// up exactly what was queued.
const std::string provider = "RevenueCat";
const std::string projects = "https://api.revenuecat.com/v2/projects";
const std::string revenue = "https://api.revenuecat.com/v2/projects/proj1a2b3c4d/metrics/revenue";
const std::string overviewAddress = "https://api.revenuecat.com/v2/projects/proj1a2b3c4d/metrics/overview?currency=USD";

// The window's and today's requests differ in their dates alone, so one builder serves both. The
// result is compared as a list, which makes the order of the items part of the check.
std::vector<URLQueryItem> revenueQuery(const char* from, const char* to) {
    return {{"start_date", from}, {"end_date", to}, {"currency", "USD"}, {"revenue_type", "proceeds"}};
}

// New York, late on the 9th of March local time (already the 10th in UTC).
class RevenueCatFetch : public test::StrategyFetch<RevenueCatStrategy> {
protected:
    // New York is four hours behind UTC by this date, so 03:00Z on the 10th is 23:00 on the 9th. A
    // strategy that took the date from UTC would ask for the wrong day in every request with
    // dates.
    RevenueCatFetch()
        : StrategyFetch("America/New_York", dateAt("2026-03-10T03:00:00Z"), RevenueCatDescriptor::descriptor(),
                        " sk_live_key\n") {}

    void answer(std::string_view body) { http->enqueue(Reply::json(body)); }
    // The four fixtures must be queued in the order the fetch asks for them, since a reply is
    // matched to a request by position and not by address.
    void answerAll() {
        answer(test::providerFixture("RevenueCat", "projects.json"));
        answer(test::providerFixture("RevenueCat", "revenue-window.json"));
        answer(test::providerFixture("RevenueCat", "revenue-today.json"));
        answer(test::providerFixture("RevenueCat", "overview.json"));
    }
};

TEST_F(RevenueCatFetch, firstProjectThenWindowTodayAndOverview) {
    answerAll();
    const UsageSnapshot snapshot = fetch();

    const std::vector<test::RecordedRequest> requests = http->requests();
    // Fatal, because the checks below index all four requests.
    ASSERT_EQ(requests.size(), 4u);
    for (const test::RecordedRequest& sent : requests) {
        EXPECT_EQ(sent.method(), "GET");
        EXPECT_EQ(sent.request.headers, (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                                            {"Authorization", "Bearer sk_live_key"}}));
        EXPECT_FALSE(sent.request.body.has_value());
        EXPECT_EQ(sent.request.timeout, 15);
        EXPECT_EQ(sent.allowedHosts, std::vector<std::string>{"api.revenuecat.com"});
    }
    EXPECT_EQ(requests[0].url(), projects);
    EXPECT_EQ(test::addressOf(requests[1]), revenue);
    // Both ends are included: 21 days from the 8th to the 28th of February and 9 in March make 30.
    EXPECT_EQ(test::queryOf(requests[1]), revenueQuery("2026-02-08", "2026-03-09"));
    EXPECT_EQ(test::addressOf(requests[2]), revenue);
    EXPECT_EQ(test::queryOf(requests[2]), revenueQuery("2026-03-09", "2026-03-09"));
    EXPECT_EQ(requests[3].url(), overviewAddress);

    ASSERT_TRUE(snapshot.spendSummary.has_value());
    const SpendSummary& summary = *snapshot.spendSummary;
    // Today's figure comes from the third reply and the window's from the second, so swapping the
    // two would show here.
    EXPECT_EQ(summary.todayValue, 12.25);
    EXPECT_EQ(summary.windowValue, 1234.5);
    EXPECT_EQ(summary.windowDays, 30);
    EXPECT_EQ(summary.topLabel, "Habit Tracker");
    EXPECT_EQ(summary.topLabelTitle, "Project");
    // The strategy asks for two totals and no series, so there are no daily entries to expect.
    EXPECT_TRUE(summary.daily.empty());
    EXPECT_TRUE(summary.reportsToday);
    EXPECT_EQ(summary.source, "RevenueCat's revenue metric, as proceeds");
    EXPECT_EQ(summary.currencyCode, "USD");
    EXPECT_FALSE(summary.isEstimate || summary.isApproximate || summary.reportsTokens || summary.recent ||
                 summary.pulse);
    // The revenue item is dropped, items without a name or a number are skipped, and only a period other
    // than P0D (and not of the recurring revenue) goes into the title.
    EXPECT_EQ(summary.metrics,
              (std::vector<SpendMetric>{
                  {"active_trials", "Active Trials", 14, SpendMetric::Kind::count, std::nullopt},
                  {"active_subscriptions", "Active Subscriptions", 120, SpendMetric::Kind::count, std::nullopt},
                  {"mrr", "MRR", 950.4, SpendMetric::Kind::money, std::nullopt},
                  {"new_customers", "New Customers (28d)", 31, SpendMetric::Kind::count, std::nullopt},
                  {"active_users", "Active Users (1d)", 400, SpendMetric::Kind::count, std::nullopt},
                  {"odd_period", "Odd", 2, SpendMetric::Kind::count, std::nullopt},
              }));

    EXPECT_EQ(snapshot.accountID, context.accountID);
    EXPECT_EQ(snapshot.providerID, ProviderID::revenuecat);
    // The headline figure is today's revenue, not the 1234.5 of the window.
    EXPECT_EQ(snapshot.used, 12.25);
    EXPECT_FALSE(snapshot.limit || snapshot.remaining || snapshot.resetsAt);
    EXPECT_EQ(snapshot.unit, UsageUnit::usd);
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_EQ(snapshot.sourceLabel, "revenuecat.revenue-metric");
    EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, "Habit Tracker", std::nullopt}));
}

TEST_F(RevenueCatFetch, aPinnedProjectIsUsedTrimmedWithoutLookingItUp) {
    context.overrides = {{"project", "  proj1a2b3c4d \n"}};
    // Three replies are enough here, as the first request is already the window's revenue.
    answer(R"({"value":1})");
    answer(R"({"value":2})");
    answer(R"({"metrics":[]})");
    const UsageSnapshot snapshot = fetch();
    ASSERT_EQ(http->requestCount(), 3u);
    EXPECT_EQ(test::addressOf(http->requests()[0]), revenue);
    // The project's name is known from the list alone; with the lookup skipped, both the label and
    // the identity stay empty.
    EXPECT_FALSE(snapshot.spendSummary->topLabel.has_value());
    EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, std::nullopt, std::nullopt}));
    // The metrics are expected to be present and empty, which differs from no metrics at all: the
    // overview was read and listed nothing.
    EXPECT_EQ(snapshot.spendSummary->metrics, std::vector<SpendMetric>{});

    // A pin of blanks only looks the project up.
    http = std::make_shared<test::ScriptedHTTP>();
    // A new client makes index 0 the first request of this second fetch, rather than that of the
    // pinned one above.
    context.http = http;
    context.overrides = {{"project", " \t "}};
    answerAll();
    (void)fetch();
    EXPECT_EQ(http->requests()[0].url(), projects);
}

// The project ID becomes a segment of the request path, so a slash, a question mark, a hash or a
// dot segment in it could lead to another address or add to the query. The inner blank in "a b" is
// refused too, since trimming takes blanks from the ends only.
TEST_F(RevenueCatFetch, anIdThatWouldChangeTheAddressIsNeverSent) {
    const ProviderError unbuildable = ProviderError::parseFailed(provider, "could not build the revenue metric URL");
    for (const char* id : {"abc/../../v1/subscribers", "abc?start_date=2020-01-01", "abc#x", "..", ".", "a b", "projé",
                           "a%2Fb", "a&b=c", "a;b", "a@b"}) {
        SCOPED_TRACE(id);
        context.overrides = {{"project", id}};
        // Typed, it is refused with the forms' own reason, not as an address that could not be built.
        const ProviderError typed = failure();
        EXPECT_TRUE(typed.isMissingSetting()) << typed.what();
        EXPECT_NE(std::string(typed.what()).find("cannot be read as the project ID"), std::string::npos);
    }
    // Counted after the whole loop: the refusal comes before the first request for each of these
    // ids.
    EXPECT_EQ(http->requestCount(), 0u);

    // The same for an id the projects list gives: the list is asked for, and nothing after it.
    answer(R"({"items":[{"id":"../../v1/subscribers/x","name":"Odd"}]})");
    // The last bad pin has to go, or the fetch would refuse it again without asking for the list.
    context.overrides.clear();
    EXPECT_EQ(failure(), unbuildable);
    EXPECT_EQ(http->requestCount(), 1u);

    // Unreserved characters go in as they are.
    http = std::make_shared<test::ScriptedHTTP>();
    context.http = http;
    // Dots are fine within an id; it is "." and ".." as the entire segment that are refused above.
    context.overrides = {{"project", "Ab-9_x.y~z"}};
    answer(R"({"value":1})");
    answer(R"({"value":1})");
    answer(R"({"metrics":[]})");
    (void)fetch();
    EXPECT_EQ(test::addressOf(http->requests()[0]),
              "https://api.revenuecat.com/v2/projects/Ab-9_x.y~z/metrics/revenue");
    EXPECT_EQ(http->requests()[2].url(),
              "https://api.revenuecat.com/v2/projects/Ab-9_x.y~z/metrics/overview?currency=USD");
}

// Without an interval the dates are counted back from today. With one, its start is used as given
// and its end is cut at today, while the number of days reported is still the one asked for: the
// window from the 5th to the 14th of March is requested up to the 9th and reported as 10 days.
TEST_F(RevenueCatFetch, windowDaysAsked) {
    struct Row {
        const char* name;
        int64_t windowDays;
        std::optional<DateInterval> interval;
        const char* from;
        const char* to;
        int64_t reportedDays;
    };
    const Row rows[] = {
        {"rolling thirty", 30, std::nullopt, "2026-02-08", "2026-03-09", 30},
        {"today alone", 1, std::nullopt, "2026-03-09", "2026-03-09", 1},
        {"no days counts as one", 0, std::nullopt, "2026-03-09", "2026-03-09", 1},
        {"a fixed window in the past keeps its last day", 7,
         DateInterval(dateAt("2026-02-01T00:00:00-05:00"), dateAt("2026-02-07T23:59:59-05:00")), "2026-02-01",
         "2026-02-07", 7},
        {"a fixed window ending in the future is cut at today", 10,
         DateInterval(dateAt("2026-03-05T00:00:00-05:00"), dateAt("2026-03-14T23:59:59-04:00")), "2026-03-05",
         "2026-03-09", 10},
        // Left as asked for: the service answers a start after the end itself.
        {"a fixed window entirely in the future", 3,
         DateInterval(dateAt("2026-04-01T00:00:00-04:00"), dateAt("2026-04-03T23:59:59-04:00")), "2026-04-01",
         "2026-03-09", 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        http = std::make_shared<test::ScriptedHTTP>();
        context.http = http;
        context.windowDays = row.windowDays;
        context.windowInterval = row.interval;
        answerAll();
        const UsageSnapshot snapshot = fetch();
        EXPECT_EQ(test::queryOf(http->requests()[1]), revenueQuery(row.from, row.to));
        // Today's request does not follow the window, so even a window that lies in February asks
        // for the 9th of March here.
        EXPECT_EQ(test::queryOf(http->requests()[2]), revenueQuery("2026-03-09", "2026-03-09"));
        // This equals the days asked for in each row but one: 0 is reported as 1.
        EXPECT_EQ(snapshot.spendSummary->windowDays, row.reportedDays);
    }
}

// A missing key and a blank one give the same error, and neither reaches the network.
TEST_F(RevenueCatFetch, aBlankKeySendsNothing) {
    for (const std::optional<std::string>& key : {std::optional<std::string>{}, std::optional<std::string>{" \n "}}) {
        context.secret = key;
        EXPECT_EQ(failure(), ProviderError::missingCredentials(provider, "Paste a RevenueCat v2 secret API key."));
    }
    EXPECT_EQ(http->requestCount(), 0u);
}

// Each status case is tried at each of the three requests the fetch cannot do without. The
// overview is left out, because a bad status there does not end the fetch.
TEST_F(RevenueCatFetch, unsuccessfulStatusesOfEachRequiredRequest) {
    struct Stage {
        const char* name;
        std::size_t answeredBefore;
    };
    for (const Stage stage : {Stage{"projects", 0}, Stage{"window", 1}, Stage{"today", 2}}) {
        for (const test::StatusCase& row : test::statusCases(provider, now)) {
            SCOPED_TRACE(std::string(stage.name) + ", " + row.name);
            http = std::make_shared<test::ScriptedHTTP>();
            context.http = http;
            // Good answers for the steps before the failing one: the project list, then the
            // window's revenue. The "today" stage uses both, and the "projects" stage uses
            // neither.
            const char* bodies[] = {R"({"items":[{"id":"proj1a2b3c4d"}]})", R"({"value":1})"};
            for (std::size_t i = 0; i < stage.answeredBefore; ++i) {
                answer(bodies[i]);
            }
            http->enqueue(row.reply);
            EXPECT_EQ(failure(), row.expected);
            // One request beyond the good answers means that the failing one was neither repeated
            // nor followed by the next step.
            EXPECT_EQ(http->requestCount(), stage.answeredBefore + 1);
        }
    }
}

// Only the first item can supply the project. A numeric id there is not passed over for the valid
// proj_ok behind it, and one item that is not an object spoils the list even when the first is
// good. An object without a usable list reads as no projects, while a body that is no object at
// all is a parse failure.
TEST_F(RevenueCatFetch, projectListsWithoutAUsableFirstProject) {
    const ProviderError none = ProviderError::notAvailable(
        provider, "this key can see no projects. Check it is a v2 key for the right account.");
    const ProviderError notAnObject = ProviderError::parseFailed(provider, "the response was not a JSON object");
    std::vector<std::pair<std::string, ProviderError>> rows{
        {R"({"items":[]})", none},
        {R"({"items":[{"id":12345,"name":"Numeric"},{"id":"proj_ok"}]})", none},
        {R"({"items":[{"name":"No id"}]})", none},
        {R"({"items":[{"id":"proj_ok"},"x"]})", none},
        {R"({"items":{"id":"proj_ok"}})", none},
        {R"({})", none},
        {R"([{"id":"proj_ok"}])", notAnObject},
    };
    for (const auto& [name, body] : test::unreadableBodies()) {
        rows.emplace_back(body, notAnObject);
    }
    for (const auto& [body, expected] : rows) {
        SCOPED_TRACE(body);
        answer(body);
        EXPECT_EQ(failure(), expected);
    }
    // The client is shared by all rows, so an equal count means one request per row, with no
    // revenue request after a bad list.
    EXPECT_EQ(http->requestCount(), rows.size());
}

// A number may come as text, and a negative amount is kept. The currency is compared without
// regard to case, and a missing one or one that is not text is let through, so it is a named other
// currency that refuses the amount.
TEST_F(RevenueCatFetch, revenueAnswers) {
    struct Row {
        const char* body;
        std::optional<double> value;
        std::optional<ProviderError> expected;
    };
    const ProviderError noValue = ProviderError::parseFailed(provider, "the revenue metric carried no value");
    const Row rows[] = {
        {R"({"value":"12.5","currency":"USD"})", 12.5, std::nullopt},
        {R"({"value":-3,"currency":"usd"})", -3, std::nullopt},
        {R"({"value":7})", 7, std::nullopt},
        {R"({"value":7,"currency":5})", 7, std::nullopt},
        {R"({"value":1.5e308})", 1.5e308, std::nullopt},
        {R"({"value":null})", std::nullopt, noValue},
        {R"({"value":"n/a"})", std::nullopt, noValue},
        {R"({"value":"1e999"})", std::nullopt, noValue},
        {R"({"total":12})", std::nullopt, noValue},
        {R"({"value":1,"currency":"eur"})", std::nullopt,
         ProviderError::notAvailable(provider, "this project reports in EUR, and this app does not convert "
                                               "currencies. Nothing here would be right to add to a dollar total.")},
        {R"(["value",1])", std::nullopt, ProviderError::parseFailed(provider, "the response was not a JSON object")},
        {"<html>", std::nullopt, ProviderError::parseFailed(provider, "the response was not a JSON object")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        const HTTPResponse response(200, {}, std::vector<uint8_t>(row.body, row.body + std::strlen(row.body)));
        // A row fills in either the value or the expected error; a new row with neither would
        // dereference an empty optional in the other branch.
        if (row.value) {
            EXPECT_EQ(RevenueCatStrategy::amount(response), *row.value);
        } else {
            EXPECT_EQ(test::providerErrorOf([&] { (void)RevenueCatStrategy::amount(response); }), *row.expected);
        }
    }
    // Either revenue answer in another currency ends the fetch.
    answer(R"({"items":[{"id":"proj1a2b3c4d"}]})");
    answer(R"({"value":1})");
    // The window's answer passes, so it is today's that ends the fetch here, through the whole
    // strategy rather than through the parsing step alone.
    answer(R"({"value":1,"currency":"GBP"})");
    EXPECT_TRUE(failure().isNotAvailable());
}

// Two outcomes are told apart. A status other than 200, or an object whose metrics have the wrong
// shape, gives an empty list; a body that is not a JSON object, or no response at all, gives no
// list. One bad element also drops the good MRR entry beside it.
TEST_F(RevenueCatFetch, anOverviewThatFailsNeverEndsTheFetch) {
    struct Row {
        const char* name;
        Reply reply;
        std::optional<std::vector<SpendMetric>> metrics;
    };
    const std::vector<SpendMetric> none;
    const Row rows[] = {
        {"a 500 gives an empty list", Reply::status(500, "oops"), none},
        {"a 403 gives an empty list", Reply::status(403), none},
        {"another 2xx gives an empty list", Reply::json(R"({"metrics":[]})", 202), none},
        {"metrics of another shape", Reply::json(R"({"metrics":{"id":"mrr"}})"), none},
        {"metrics not all objects", Reply::json(R"({"metrics":[{"id":"mrr","name":"MRR","value":1},3]})"), none},
        {"not JSON gives no list", Reply::json("<html>"), std::nullopt},
        {"a list at the top gives no list", Reply::json("[]"), std::nullopt},
        {"a transport failure gives no list", Reply::error(HTTPAPIError::transport("reset")), std::nullopt},
        {"a time-out gives no list", Reply::error(HTTPAPIError::timedOut()), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each round queues four replies and the fetch uses all four, so the shared client is
        // empty again for the next row.
        answer(R"({"items":[{"id":"proj1a2b3c4d"}]})");
        answer(R"({"value":10})");
        answer(R"({"value":2})");
        http->enqueue(row.reply);
        const UsageSnapshot snapshot = fetch();
        EXPECT_EQ(snapshot.spendSummary->metrics, row.metrics);
        // The revenue figures come from the earlier requests and must survive whatever the
        // overview does.
        EXPECT_EQ(snapshot.used, 2);
        EXPECT_EQ(snapshot.spendSummary->windowValue, 10);
    }
}

// Cancellation is the exception to the quiet overview. It can arrive as the HTTP layer's own
// cancelled error, which is passed on, or as a stop request seen after a reply has come back.
TEST_F(RevenueCatFetch, aCancelledOverviewReadEndsTheFetchAsCancelled) {
    answer(R"({"items":[{"id":"proj1a2b3c4d"}]})");
    answer(R"({"value":10})");
    answer(R"({"value":2})");
    http->enqueue(Reply::error(HTTPAPIError::cancelled()));
    EXPECT_THROW((void)fetch(), HTTPAPIError);

    std::stop_source stop;
    answer(R"({"items":[{"id":"proj1a2b3c4d"}]})");
    answer(R"({"value":10})");
    answer(R"({"value":2})");
    // The handler requests the stop while the fourth request is being answered, so the three
    // before it have already succeeded. The 500 it returns would by itself give an empty list; the
    // stop must win over that.
    http->enqueue(Reply::handler([&stop](const HTTPRequest&) {
        stop.request_stop();
        return HTTPResponse(500, {}, {});
    }));
    // The scope ties the fetch to the token; without it the stop request would have nothing to act
    // on and the fetch would finish normally.
    EXPECT_THROW(withCancellationScope(stop.get_token(), [&] { return fetch(); }), CancellationError);
}

// A time-out in the lookup, the window's or today's request reaches the caller as the HTTP layer's
// error, where the same time-out in the overview is absorbed.
TEST_F(RevenueCatFetch, serviceErrorsOfTheRequiredRequestsPassUnchanged) {
    for (std::size_t answered = 0; answered < 3; ++answered) {
        SCOPED_TRACE(answered);
        const char* bodies[] = {R"({"items":[{"id":"proj1a2b3c4d"}]})", R"({"value":1})"};
        // The second bound keeps the index within the two bodies should the outer loop be made
        // longer.
        for (std::size_t i = 0; i < answered && i < 2; ++i) {
            answer(bodies[i]);
        }
        http->enqueue(Reply::error(HTTPAPIError::timedOut()));
        EXPECT_THROW((void)fetch(), HTTPAPIError);
    }
}

} // namespace
} // namespace tw
