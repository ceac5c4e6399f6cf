// Gumroad: the one summary request with the token as a query item, the summary read from its day
// breakdown and window totals, its failures, and the token kept out of every recorded or shown text.
#include "Foundation/TimeZone.hpp"
#include "Providers/Gumroad/GumroadDescriptor.hpp"
#include "Providers/Gumroad/GumroadStrategy.hpp"
#include "Support/Diagnostics/NetworkLog.hpp"
#include "Support/Diagnostics/RecordingHTTP.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/ProviderErrorPrinter.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"
#include "TallywickCoreTests/ZonedDays.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;
using test::Reply;

// Checks how GumroadStrategy turns one sales-summary reply into a spend summary, and what it does
// with a bad reply or token. The fixture tests queue a reply on a scripted client, run fetch, and
// inspect the request sent and the snapshot or error that comes back, with a fixed New York clock
// deciding the days. The summary tests skip the network and hand a body straight to summarize with
// a Tokyo calendar. The token test puts a recording client in front of the scripted one and reads
// its log file back. Replies carry cents, while the expected amounts are in dollars.
const std::string provider = "Gumroad";

HTTPResponse ok(std::string_view body) {
    return HTTPResponse(200, {}, std::vector<uint8_t>(body.begin(), body.end()));
}

// A day without sales is expected to hold these five keys with zeros, not an empty map. Refunds
// are given as a negative amount, such as -5 for five dollars paid back.
std::map<std::string, double> dayMetrics(double units, double refundedUnits, double gross, double refunds, double net) {
    return {{"units", units}, {"refunded_units", refundedUnits}, {"gross", gross}, {"refunds", refunds}, {"net", net}};
}

// A breakdown of 150 entries of today, each with the given fields.
std::string manyEntries(const std::string& fields) {
    // The key has to be the fixture's local today, since an entry outside the window is dropped
    // and would add to no sum.
    std::string entries;
    for (int i = 0; i < 150; ++i) {
        entries += (i == 0 ? "" : ",") + std::string(R"({"key":"2026-03-09",)") + fields + "}";
    }
    return R"({"breakdown":[)" + entries + "]}";
}

// New York, late on the 9th of March local time (already the 10th in UTC).
class GumroadFetch : public test::StrategyFetch<GumroadStrategy> {
protected:
    // At 03:00 UTC it is 23:00 on the 9th in New York, so counting in UTC days would ask for the
    // 10th and fail the tests. The token has white space around it, which must be trimmed, and
    // reserved characters inside, which must be percent-encoded.
    GumroadFetch()
        : StrategyFetch("America/New_York", dateAt("2026-03-10T03:00:00Z"), GumroadDescriptor::descriptor(),
                        "\tgum+tok/en&x=1 \n") {}
};

// Follows one reply from request to snapshot. Figures from two places must stay apart: the day
// values and the metrics summed from them come from the breakdown, while the window value, the
// sales label and the refund text come from the top level of the reply.
TEST_F(GumroadFetch, oneRequestWithTheTokenInTheQueryGivesTheDailySummary) {
    http->enqueue(Reply::json(test::providerFixture("Gumroad", "sales-summary.json")));
    const UsageSnapshot snapshot = fetch();

    ASSERT_EQ(http->requestCount(), 1u);
    const test::RecordedRequest sent = http->lastRequest();
    EXPECT_EQ(sent.method(), "GET");
    EXPECT_EQ(test::addressOf(sent), "https://api.gumroad.com/v2/sales/summary");
    EXPECT_EQ(
        test::queryOf(sent),
        (std::vector<URLQueryItem>{
            {"access_token", "gum+tok/en&x=1"}, {"from", "2026-02-08"}, {"to", "2026-03-09"}, {"group_by", "day"}}));
    // The token's "+", "/" and "&" stay inside its value.
    EXPECT_NE(sent.url().find("access_token=gum%2Btok%2Fen%26x%3D1&from="), std::string::npos) << sent.url();
    // Comparing the whole map also shows that the token is sent in no header.
    EXPECT_EQ(sent.request.headers, (std::map<std::string, std::string>{{"Accept", "application/json"}}));
    EXPECT_FALSE(sent.request.body.has_value());
    EXPECT_EQ(sent.request.timeout, 15);
    EXPECT_EQ(sent.allowedHosts, std::vector<std::string>{"api.gumroad.com"});

    ASSERT_TRUE(snapshot.spendSummary.has_value());
    const SpendSummary& summary = *snapshot.spendSummary;
    // Both ends count: 21 days from the 8th of February plus 9 in March. Index 28 is therefore the
    // 8th of March and 29 the 9th, and the assert keeps those reads in range.
    ASSERT_EQ(summary.daily.size(), 30u);
    EXPECT_EQ(summary.daily.front(),
              (DailySpend{dateAt("2026-02-08T00:00:00-05:00"), 0, 0, dayMetrics(0, 0, 0, 0, 0)}));
    // The 8th is the spring change, a 23-hour day.
    EXPECT_EQ(summary.daily[28],
              (DailySpend{dateAt("2026-03-08T00:00:00-05:00"), 19.99, 0, dayMetrics(3, 1, 24.99, -5, 19.99)}));
    // Two entries of the 9th add up; the entry in another day form and the one before the window are in
    // no day.
    EXPECT_EQ(summary.daily[29], (DailySpend{dateAt("2026-03-09T00:00:00-04:00"), 20, 0, dayMetrics(2, 0, 20, 0, 20)}));
    EXPECT_EQ(summary.todayValue, 20);
    // The window value is Gumroad's own total, not the sum of the days.
    EXPECT_EQ(summary.windowValue, 49.97);
    EXPECT_EQ(summary.windowDays, 30);
    // This says 4 where the units metric below says 5, because the label takes the reply's own
    // count and the metric adds the days, 3 + 2.
    EXPECT_EQ(summary.topLabel, "4 sales");
    EXPECT_EQ(summary.topLabelTitle, "Volume");
    EXPECT_EQ(summary.source, "Gumroad's sales summary, net of $12.50 refunded");
    EXPECT_EQ(summary.currencyCode, "USD");
    EXPECT_TRUE(summary.reportsToday);
    EXPECT_FALSE(summary.isEstimate || summary.isApproximate || summary.reportsTokens || summary.recent ||
                 summary.pulse);
    ASSERT_TRUE(summary.metrics.has_value());
    // Gross is 44.99 and net 39.99 over the two days with sales. The average divides the sums,
    // 44.99 / 5 = 8.998, and is no mean of daily averages; ratioOf names the numerator first, then
    // the denominator.
    const std::vector<SpendMetric> metrics{
        {"units", "Sales", 5, SpendMetric::Kind::count, std::nullopt},
        {"refunded_units", "Refunded sales", 1, SpendMetric::Kind::count, std::nullopt},
        {"gross", "Gross", 24.99 + 20, SpendMetric::Kind::money, std::nullopt},
        {"refunds", "Refunds", -5, SpendMetric::Kind::money, std::nullopt},
        {"net", "Net", 19.99 + 20, SpendMetric::Kind::money, std::nullopt},
        {"average_sale", "Avg sale", (24.99 + 20) / 5, SpendMetric::Kind::money,
         std::vector<std::string>{"gross", "units"}},
    };
    ASSERT_EQ(summary.metrics->size(), metrics.size());
    for (std::size_t i = 0; i < metrics.size(); ++i) {
        SCOPED_TRACE(metrics[i].id);
        const SpendMetric& metric = (*summary.metrics)[i];
        EXPECT_EQ(metric.id, metrics[i].id);
        EXPECT_EQ(metric.title, metrics[i].title);
        EXPECT_EQ(metric.kind, metrics[i].kind);
        EXPECT_EQ(metric.ratioOf, metrics[i].ratioOf);
        // The last bits of a sum of doubles can depend on how it was added up, so this comparison
        // allows a tiny difference.
        EXPECT_DOUBLE_EQ(metric.value, metrics[i].value);
    }

    EXPECT_EQ(snapshot.accountID, context.accountID);
    EXPECT_EQ(snapshot.providerID, ProviderID::gumroad);
    EXPECT_EQ(snapshot.used, 49.97);
    EXPECT_FALSE(snapshot.limit || snapshot.remaining || snapshot.resetsAt || snapshot.identity);
    EXPECT_EQ(snapshot.unit, UsageUnit::usd);
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_EQ(snapshot.sourceLabel, "gumroad.sales-summary");
}

// The request reaches back at least thirty days, and further for a longer window or a fixed one
// that began earlier. It ends today even if the fixed window ended before that.
TEST_F(GumroadFetch, theSummaryCoversTheDaysToFetch) {
    struct Row {
        const char* name;
        int64_t windowDays;
        std::optional<DateInterval> interval;
        const char* from;
        std::size_t days;
    };
    // With both ends counted, 9 January to 9 March is 23 + 28 + 9 = 60 days, and 29 January to 9
    // March is 3 + 28 + 9 = 40.
    const Row rows[] = {
        {"a week still asks for thirty days", 7, std::nullopt, "2026-02-08", 30},
        {"sixty days", 60, std::nullopt, "2026-01-09", 60},
        {"a fixed window that began 40 days ago", 3,
         DateInterval(dateAt("2026-01-29T00:00:00-05:00"), dateAt("2026-01-31T23:59:59-05:00")), "2026-01-29", 40},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        context.windowDays = row.windowDays;
        context.windowInterval = row.interval;
        // A reply without a breakdown is enough here, because the days are laid out from the range
        // and not from the entries.
        http->enqueue(Reply::json(R"({"success":true})"));
        const UsageSnapshot snapshot = fetch();
        const std::vector<URLQueryItem> query = test::queryOf(http->lastRequest());
        EXPECT_EQ(query[1], (URLQueryItem{"from", row.from}));
        EXPECT_EQ(query[2], (URLQueryItem{"to", "2026-03-09"}));
        EXPECT_EQ(snapshot.spendSummary->daily.size(), row.days);
        EXPECT_EQ(snapshot.spendSummary->windowDays, static_cast<int64_t>(row.days));
    }
}

// A missing token and one that is empty after trimming give the same error. The check has to come
// before the request, so the count stays 0.
TEST_F(GumroadFetch, aBlankTokenSendsNothing) {
    for (const std::optional<std::string>& token :
         {std::optional<std::string>{}, std::optional<std::string>{" \r\n"}}) {
        context.secret = token;
        EXPECT_EQ(failure(), ProviderError::missingCredentials(provider, "Paste a Gumroad access token."));
    }
    EXPECT_EQ(http->requestCount(), 0u);
}

// Each row queues one reply that fetch must turn into the expected ProviderError: HTTP statuses,
// bodies that are not a JSON object, refusals inside a 200 reply, and sums too large for a double.
TEST_F(GumroadFetch, failures) {
    struct Row {
        std::string name;
        Reply reply;
        ProviderError expected;
    };
    std::vector<Row> rows;
    for (const test::StatusCase& status : test::statusCases(provider, now)) {
        rows.push_back({status.name, status.reply, status.expected});
    }
    const ProviderError notAnObject = ProviderError::parseFailed(provider, "the response was not a JSON object");
    for (const auto& [name, body] : test::unreadableBodies()) {
        rows.push_back({name, Reply::json(body), notAnObject});
    }
    rows.push_back({"a list at the top", Reply::json(R"([{"success":true}])"), notAnObject});
    rows.push_back({"a text at the top", Reply::json(R"("ok")"), notAnObject});
    // Status 200 alone is no success: a false flag becomes an API error that keeps the status and
    // quotes the message. In the next row the message is an object, so a fixed text takes its
    // place.
    rows.push_back({"refused with a message",
                    Reply::json(R"({"success":false,"message":"The access token is invalid"})"),
                    ProviderError::apiError(provider, 200, "The access token is invalid")});
    rows.push_back({"refused without a message", Reply::json(R"({"success":false,"message":{"text":"x"}})"),
                    ProviderError::apiError(provider, 200, "Gumroad refused the summary")});
    // Cents are divided by 100 first, so it takes many of the largest amounts to overflow a day.
    rows.push_back({"a day's sum that overflows", Reply::json(manyEntries(R"("net_cents":1.7e308)")),
                    ProviderError::parseFailed(provider, "the figures were too large to read")});
    // Each entry adds 1.7e306 dollars of gross, and 150 of them make 2.55e308, past the largest
    // double of about 1.8e308. Net comes to just 1.5, so this row fails only if the metrics are
    // checked as well as the day's value.
    rows.push_back({"a day metric that overflows", Reply::json(manyEntries(R"("gross_cents":1.7e308,"net_cents":1)")),
                    ProviderError::parseFailed(provider, "the figures were too large to read")});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        http->enqueue(row.reply);
        EXPECT_EQ(failure(), row.expected);
    }
    EXPECT_EQ(http->unusedReplies(), 0u);

    // Transport errors, time-outs and cancellations must come out of fetch as HTTPAPIError, not
    // turned into a provider error.
    for (const HTTPAPIError& error :
         {HTTPAPIError::transport("connection reset"), HTTPAPIError::timedOut(), HTTPAPIError::cancelled()}) {
        SCOPED_TRACE(error.what());
        http->enqueue(Reply::error(error));
        EXPECT_THROW((void)fetch(), HTTPAPIError);
    }
}

// Calls summarize directly with a window of three days, which it takes as given; the thirty-day
// minimum is applied on the way through fetch.
TEST(GumroadSummary, windowFiguresAndTextsFromTheTopLevel) {
    struct Row {
        const char* name;
        const char* body;
        double windowValue;
        const char* label;
        const char* source;
        const char* currency;
    };
    const char* refunds = "Gumroad's sales summary, net of refunds";
    // Numbers may arrive as text, and text that gives no finite number counts as 0. The sales
    // count is cut to an integer, 2.7 to 2, and held at the 64-bit maximum for 1e300. A currency
    // text is put in capitals without converting the amount, and a currency that is no text
    // becomes USD. A missing or negative refund figure gives the general wording.
    const Row rows[] = {
        {"no breakdown", R"({"net_cents":1999,"units":1})", 19.99, "1 sales", refunds, "USD"},
        {"nothing at all", "{}", 0, "0 sales", refunds, "USD"},
        {"success not a boolean goes on", R"({"success":"false","units":2.7})", 0, "2 sales", refunds, "USD"},
        {"another currency is only a label", R"({"currency":"eur","net_cents":"500","refunded_cents":"1"})", 5,
         "0 sales", "Gumroad's sales summary, net of $0.01 refunded", "EUR"},
        {"a currency of another type", R"({"currency":978,"refunded_cents":-50})", 0, "0 sales", refunds, "USD"},
        {"a sales count beyond any integer", R"({"units":1e300,"refunded_cents":1e300})", 0,
         "9223372036854775807 sales", nullptr, "USD"},
        {"texts that are no numbers", R"({"units":"many","net_cents":"nan","refunded_cents":"inf"})", 0, "0 sales",
         refunds, "USD"},
    };
    const Calendar calendar = test::calendarIn("Asia/Tokyo");
    // In UTC this is still the 9th, so the last day is the 10th only when days follow the Tokyo
    // calendar.
    const Date now = dateAt("2026-03-10T01:00:00+09:00");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SpendSummary summary = GumroadStrategy::summarize(ok(row.body), 3, now, calendar);
        EXPECT_EQ(summary.windowValue, row.windowValue);
        EXPECT_EQ(summary.topLabel, row.label);
        if (row.source != nullptr) {
            EXPECT_EQ(summary.source, row.source);
        }
        EXPECT_EQ(summary.currencyCode, row.currency);
        // Three quiet days, each with the five zeros, and today's value 0.
        ASSERT_EQ(summary.daily.size(), 3u);
        EXPECT_EQ(summary.daily.back().day, dateAt("2026-03-10T00:00:00+09:00"));
        for (const DailySpend& day : summary.daily) {
            EXPECT_EQ(day.value, 0);
            EXPECT_EQ(day.metrics, dayMetrics(0, 0, 0, 0, 0));
        }
        EXPECT_EQ(summary.todayValue, 0);
        EXPECT_TRUE(summary.reportsToday);
        ASSERT_TRUE(summary.metrics.has_value());
        // The sixth is the average sale, which is listed even though these days hold no sales to
        // divide by.
        EXPECT_EQ(summary.metrics->size(), 6u);
    }
}

TEST(GumroadSummary, breakdownEntriesThatAreSkippedOrAddUp) {
    const Calendar calendar = test::calendarIn("Asia/Tokyo");
    const Date now = dateAt("2026-03-10T01:00:00+09:00");
    const SpendSummary summary = GumroadStrategy::summarize(ok(R"({"breakdown":[
        {"key":"2026-03-10","net_cents":100,"units":1,"refunded_units":"2","refunded_cents":25},
        {"key":"2026-03-10","net_cents":"50","units":true},
        {"key":"2026-03-09T10:00:00Z","net_cents":7},
        {"key":20260309,"net_cents":7},
        {"net_cents":7},
        {"key":"2026-03-08","net_cents":[1],"gross_cents":"x"}]})"),
                                                            3, now, calendar);
    // For the 10th, net is 100 + 50 = 150 cents, or 1.5, with the text read as a number. Units are
    // 1 + 1, as true counts as 1, and 25 refunded cents become -0.25. The 9th stays at zero
    // because its entries have a date-time and a number as keys, and the 8th because its amounts
    // are a list and a word.
    EXPECT_EQ(summary.daily, (std::vector<DailySpend>{
                                 {dateAt("2026-03-08T00:00:00+09:00"), 0, 0, dayMetrics(0, 0, 0, 0, 0)},
                                 {dateAt("2026-03-09T00:00:00+09:00"), 0, 0, dayMetrics(0, 0, 0, 0, 0)},
                                 {dateAt("2026-03-10T00:00:00+09:00"), 1.5, 0, dayMetrics(2, 2, 0, -0.25, 1.5)},
                             }));
    EXPECT_EQ(summary.todayValue, 1.5);

    // A breakdown that is not a list of objects counts as none.
    for (const char* breakdown : {R"({"key":"2026-03-10","net_cents":100})", R"([{"key":"2026-03-10"},5])", "null"}) {
        SCOPED_TRACE(breakdown);
        // The 300 cents at the top level still give a window value of 3, so an unusable breakdown
        // costs the days but not the total.
        const SpendSummary none = GumroadStrategy::summarize(
            ok(std::string(R"({"breakdown":)") + breakdown + R"(,"net_cents":300})"), 3, now, calendar);
        EXPECT_EQ(none.todayValue, 0);
        EXPECT_EQ(none.windowValue, 3);
    }
}

// The token travels in the query, so a server that echoes its request would quote it: it must reach
// neither the request log nor any error text, however the reply comes back.
TEST(GumroadToken, neverReachesTheRequestLogOrAnErrorText) {
    // The slash and the plus make the raw and the encoded form differ, so both have to be searched
    // for.
    const std::string token = "gRt0k3nZ9/xQ+v";
    const std::string encoded = "gRt0k3nZ9%2FxQ%2Bv";
    const std::string echo = "GET /v2/sales/summary?access_token=" + encoded + " failed for token " + token;
    struct Row {
        const char* name;
        Reply reply;
    };
    const Row rows[] = {
        {"success", Reply::json(R"({"success":true,"net_cents":100})")},
        {"401 echoing the request", Reply::status(401, echo)},
        {"403 echoing the request", Reply::status(403, echo)},
        {"429 echoing the request", Reply::status(429, echo)},
        {"500 echoing the request", Reply::status(500, echo)},
        {"an excerpt cut inside the token", Reply::status(500, std::string(190, 'x') + token)},
        {"a refusal quoting the token", Reply::json(R"({"success":false,"message":"token )" + token + R"( revoked"})")},
        {"a refusal quoting the encoded token",
         Reply::json(R"({"success":false,"message":"access_token=)" + encoded + R"("})")},
        {"a 200 that is not JSON", Reply::json(echo)},
        {"a transport failure", Reply::error(HTTPAPIError::transport("connection reset"))},
        {"a time-out", Reply::error(HTTPAPIError::timedOut())},
    };
    const TimeZone::ScopedOverride zone{"UTC"};
    const Date now = dateAt("2026-03-10T12:00:00Z");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const test::TempDirectory folder;
        auto log = std::make_shared<const NetworkLog>(folder / "network.jsonl");
        auto http = std::make_shared<test::ScriptedHTTP>();
        http->enqueue(row.reply);
        FetchContext context = test::providerContext(GumroadDescriptor::descriptor(), http, now, token);
        // The recorder forwards to the same scripted client, so the strategy gets the row's reply
        // while its request is logged.
        context.http = std::make_shared<const RecordingHTTP>(http, log, "gumroad", context.accountID,
                                                             RefreshReason::scheduled, [&] { return now; });
        std::string texts;
        // The success row throws nothing; texts then stays empty and the searches in it find
        // nothing.
        try {
            (void)GumroadStrategy().fetch(context);
        } catch (const std::exception& error) {
            texts = error.what();
        }
        // The log object is still held here, so its line must be in the file by the time fetch is
        // done, not when the log is destroyed.
        const std::string line = folder.read("network.jsonl");
        ASSERT_FALSE(line.empty()) << "one line per request";
        // Slashes are escaped in the log. The quote right after the path shows that the query,
        // which carries the token, was left out.
        EXPECT_NE(line.find(R"(\/v2\/sales\/summary")"), std::string::npos) << line;
        // The third form is the part before the slash, shared by the raw and the encoded token, so
        // it also catches a token that was cut short.
        for (const std::string& form : {token, encoded, std::string("gRt0k3nZ9")}) {
            EXPECT_EQ(line.find(form), std::string::npos) << form << " in " << line;
            EXPECT_EQ(texts.find(form), std::string::npos) << form << " in " << texts;
        }
    }
}

} // namespace
} // namespace tw
