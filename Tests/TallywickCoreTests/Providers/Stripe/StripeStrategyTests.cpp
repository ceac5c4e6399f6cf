// Stripe: the ledger pages and their cap, the 30-day summary with its metrics, label and notes, the
// two extra lists and what their failure or cancellation does to the fetch.
#include "Concurrency/Task.hpp"
#include "Foundation/TimeZone.hpp"
#include "Providers/Stripe/StripeDescriptor.hpp"
#include "Providers/Stripe/StripeStrategy.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/ProviderErrorPrinter.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"
#include "TallywickCoreTests/Providers/RevenueLedgerTesting.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;
using test::Reply;

// The three addresses serve twice: as the keys under which replies are scripted for each list, and
// as the expected target of the requests.
const std::string ledgerAddress = "https://api.stripe.com/v1/balance_transactions";
const std::string eventsAddress = "https://api.stripe.com/v1/events";
const std::string subscriptionsAddress = "https://api.stripe.com/v1/subscriptions";
// A list that was read and has nothing in it. This is not the same as a failed one: with empty
// events the figures for new and lost recurring revenue exist as zeros, with failed events they
// are missing.
const std::string emptyList = R"({"object":"list","data":[],"has_more":false})";

std::string fixture(const char* name) {
    return test::providerFixture("Stripe", name);
}

// A ledger page of `rows` US-dollar charges of one dollar each, made today, the last one with `lastID`.
std::string ledgerPage(int rows, bool hasMore, const std::string& lastID, const std::string& prefix = "txn") {
    std::string data;
    // The last row gets `lastID` because that is the id the next request has to name as its
    // cursor. The others are numbered behind the prefix: ledgerPage(2, true, "txn_a") holds
    // "txn_1" and "txn_a".
    for (int i = 1; i <= rows; ++i) {
        const std::string id = i == rows ? lastID : prefix + "_" + std::to_string(i);
        // The creation time is 09:15 in London on 10 April, before the fixed "now" of 15:30. With
        // 100 cents and no fee a row adds exactly one dollar to today, so a sum over such pages is
        // also the number of rows counted.
        data += (i > 1 ? "," : "") + std::string(R"({"id":")") + id +
                R"(","type":"charge","net":100,"amount":100,"fee":0,"currency":"usd","created":1775808900})";
    }
    return R"({"object":"list","has_more":)" + std::string(hasMore ? "true" : "false") + R"(,"data":[)" + data + "]}";
}

// London, mid-April: the 30 days reach back over the spring change of 29 March.
class StripeFetch : public test::StrategyFetch<StripeStrategy> {
protected:
    // The key is given with blanks in front and a line break behind. The headers checked below
    // contain it without them, so it has to be trimmed before it is sent.
    StripeFetch()
        : StrategyFetch("Europe/London", dateAt("2026-04-10T15:30:00+01:00"), StripeDescriptor::descriptor(),
                        "  rk_live_secret\n") {}

    // Events and subscriptions that read as empty lists.
    void emptyExtras() {
        // Standing replies, in contrast to the queued ones of the ledger. The tests that use them
        // call this again after each reset().
        http->always(eventsAddress, Reply::json(emptyList));
        http->always(subscriptionsAddress, Reply::json(emptyList));
    }
    // The fetch answered by the recorded-style pages of the fixtures folder.
    UsageSnapshot fetchRecorded() {
        // Replies are queued by address, so each list gets its own page whatever the order of the
        // requests. One page each is enough as long as the fixtures promise no further one.
        http->enqueueFor(ledgerAddress, Reply::json(fixture("balance_transactions.json")));
        http->enqueueFor(eventsAddress, Reply::json(fixture("events.json")));
        http->enqueueFor(subscriptionsAddress, Reply::json(fixture("subscriptions.json")));
        return fetch();
    }
    std::vector<test::RecordedRequest> ledgerRequests() const {
        std::vector<test::RecordedRequest> ledger;
        for (const auto& request : http->requests()) {
            // Compares the beginning of the URL, since the full one also carries the query with
            // its window, page size and cursor.
            if (request.url().starts_with(ledgerAddress)) {
                ledger.push_back(request);
            }
        }
        return ledger;
    }
};

TEST_F(StripeFetch, readsTheLedgerThenEventsThenSubscriptions) {
    const UsageSnapshot snapshot = fetchRecorded();

    const auto requests = http->requests();
    // The checks below index into the requests, so a wrong count has to stop the test before they
    // do.
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.method(), "GET");
        EXPECT_EQ(request.request.headers,
                  (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                      {"Authorization", "Bearer rk_live_secret"}}));
        EXPECT_EQ(request.request.timeout, 15);
        EXPECT_FALSE(request.request.body.has_value());
        EXPECT_EQ(request.allowedHosts, std::vector<std::string>{"api.stripe.com"});
    }
    // The window starts at midnight 29 days back, still on Greenwich time then.
    const std::string since = "1773273600";
    EXPECT_EQ(test::addressOf(requests[0]), ledgerAddress);
    EXPECT_EQ(test::queryOf(requests[0]), (std::vector<URLQueryItem>{{"created[gte]", since}, {"limit", "100"}}));
    EXPECT_EQ(test::addressOf(requests[1]), eventsAddress);
    std::vector<URLQueryItem> eventQuery;
    // The types are sent as repeated "types[]" items. The comparison below is on the ordered list,
    // so adding or moving a type in the provider needs the same change here.
    for (const char* type : {"charge.succeeded", "invoice.paid", "invoice.payment_failed", "charge.refunded",
                             "charge.dispute.created", "customer.subscription.created", "customer.subscription.updated",
                             "customer.subscription.deleted", "payout.paid"}) {
        eventQuery.emplace_back("types[]", type);
    }
    eventQuery.emplace_back("created[gte]", since);
    eventQuery.emplace_back("limit", "100");
    EXPECT_EQ(test::queryOf(requests[1]), eventQuery);
    EXPECT_EQ(test::addressOf(requests[2]), subscriptionsAddress);
    EXPECT_EQ(test::queryOf(requests[2]), (std::vector<URLQueryItem>{{"status", "active"}, {"limit", "100"}}));

    EXPECT_EQ(snapshot.accountID, context.accountID);
    EXPECT_EQ(snapshot.providerID, ProviderID::stripe);
    EXPECT_EQ(snapshot.unit, UsageUnit::usd);
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_EQ(snapshot.sourceLabel, "stripe.balance-transactions");
    EXPECT_FALSE(snapshot.limit || snapshot.remaining || snapshot.resetsAt || snapshot.identity || snapshot.activity);
    EXPECT_FALSE(snapshot.domains || snapshot.projects || snapshot.quotaNeedsApproval);
    EXPECT_TRUE(snapshot.extraWindows.empty());
    ASSERT_TRUE(snapshot.spendSummary.has_value());
    // The headline figure is today's value, not the total of the window.
    EXPECT_EQ(snapshot.used, snapshot.spendSummary->todayValue);
}

// Amounts in other currencies are left out of the sums and named in the source note instead. The
// window total and the daily series don't cover the same rows, so the two must not be expected to
// add up.
TEST_F(StripeFetch, summarizesTheRecordedPages) {
    const SpendSummary summary = *fetchRecorded().spendSummary;
    // Today: the two US-dollar charges; the payout, the euro charge and the row without a net count nowhere.
    EXPECT_DOUBLE_EQ(summary.todayValue, 33.38);
    // Every US-dollar row, the ones dated before the first day and after today included.
    EXPECT_NEAR(summary.windowValue, 75.42, 1e-9);
    EXPECT_EQ(summary.windowDays, 30);
    EXPECT_EQ(summary.unit, UsageUnit::usd);
    EXPECT_EQ(summary.currencyCode, "USD");
    EXPECT_EQ(summary.topLabel, "charge");
    EXPECT_EQ(summary.topLabelTitle, "Largest category");
    EXPECT_TRUE(summary.reportsToday);
    EXPECT_FALSE(summary.isEstimate || summary.isApproximate || summary.reportsTokens);
    // The currencies left out are listed in alphabetical order and named once each, which keeps
    // the text the same from one fetch to the next.
    EXPECT_EQ(summary.source, "Stripe's balance transaction ledger, net of fees. Amounts in EUR, JPY are not "
                              "included, because converting them would need a rate this app does not fetch");
}

// Days are calendar days in London and not steps of 24 hours. Counting in fixed steps from 12
// March would put the days after the change at 01:00 local time and move rows near midnight to a
// wrong day.
TEST_F(StripeFetch, dailySeriesAcrossTheSpringChange) {
    const SpendSummary summary = *fetchRecorded().spendSummary;
    // Thirty local days, the 23-hour day of the change among them, today last.
    ASSERT_EQ(summary.daily.size(), 30u);
    EXPECT_EQ(summary.daily.front().day, dateAt("2026-03-12T00:00:00Z"));
    EXPECT_EQ(summary.daily[17].day, dateAt("2026-03-29T00:00:00Z"));
    // 23 hours after the entry before it: 29 March begins at +00:00 and 30 March at +01:00.
    EXPECT_EQ(summary.daily[18].day, dateAt("2026-03-30T00:00:00+01:00"));
    EXPECT_EQ(summary.daily.back().day, dateAt("2026-04-10T00:00:00+01:00"));
    // 00:30 before the change and 02:30 after it are the same day.
    const DailySpend& spring = summary.daily[17];
    EXPECT_DOUBLE_EQ(spring.value, 4.5);
    // Costs keep their sign, so the parts add up to the net: 7 gross and -2.5 in fees give 4.5.
    // Lost recurring revenue is a positive 19 and is no part of that sum.
    EXPECT_EQ(spring.metrics, (std::map<std::string, double>{{"charges", 1},
                                                             {"churned_mrr", 19},
                                                             {"disputes", 0},
                                                             {"fees", -2.5},
                                                             {"gross", 7},
                                                             {"net", 4.5},
                                                             {"new_mrr", 0},
                                                             {"refunds", 0}}));
    // Yesterday: a refund, a charge given as text and an evening charge; the new subscription of noon.
    const DailySpend& yesterday = summary.daily[28];
    EXPECT_DOUBLE_EQ(yesterday.value, 48.54);
    EXPECT_DOUBLE_EQ(yesterday.metrics->at("refunds"), -5);
    EXPECT_DOUBLE_EQ(yesterday.metrics->at("gross"), 56);
    EXPECT_DOUBLE_EQ(yesterday.metrics->at("new_mrr"), 49);
    // The yen day has no US-dollar figure; the dispute lands on the first day; quiet days carry zeros.
    EXPECT_EQ(summary.daily[16].value, 0);
    EXPECT_DOUBLE_EQ(summary.daily[0].value, -15);
    EXPECT_DOUBLE_EQ(summary.daily[0].metrics->at("disputes"), -15);
    // A day without rows still has the full set of keys. The two recurring revenue figures are
    // zero here because the events were read; they would be absent if that list had failed.
    EXPECT_EQ(summary.daily[5].metrics, (std::map<std::string, double>{{"charges", 0},
                                                                       {"churned_mrr", 0},
                                                                       {"disputes", 0},
                                                                       {"fees", 0},
                                                                       {"gross", 0},
                                                                       {"net", 0},
                                                                       {"new_mrr", 0},
                                                                       {"refunds", 0}}));
}

// Brings together what the three lists contribute: the ledger gives the money metrics and the
// hours, the events give the feed and the movement, and the subscriptions give the current
// recurring revenue.
TEST_F(StripeFetch, metricsFeedAndPulseOfTheRecordedPages) {
    const SpendSummary summary = *fetchRecorded().spendSummary;
    ASSERT_TRUE(summary.metrics.has_value());
    std::vector<std::string> ids;
    for (const SpendMetric& metric : *summary.metrics) {
        ids.push_back(metric.id);
    }
    // The ids are compared as an ordered list, so the position of a metric is part of what is
    // checked. The lookup of index 6 further down relies on it.
    EXPECT_EQ(ids, (std::vector<std::string>{"charges", "gross", "refunds", "disputes", "fees", "net", "average_charge",
                                             "new_mrr", "churned_mrr"}));
    const auto metrics = test::metricValues(summary);
    EXPECT_EQ(metrics.at("charges"), 5);
    EXPECT_NEAR(metrics.at("gross"), 98, 1e-9);
    EXPECT_NEAR(metrics.at("refunds"), -5, 1e-9);
    EXPECT_NEAR(metrics.at("disputes"), -15, 1e-9);
    EXPECT_NEAR(metrics.at("fees"), -6.58, 1e-9);
    // The parts add up: 98 - 5 - 15 - 6.58 = 71.42. That is 4 less than the window total of 75.42,
    // which also takes in rows dated outside the thirty days.
    EXPECT_NEAR(metrics.at("net"), 71.42, 1e-9);
    EXPECT_NEAR(metrics.at("average_charge"), 19.6, 1e-9);
    EXPECT_EQ(metrics.at("new_mrr"), 49);
    EXPECT_EQ(metrics.at("churned_mrr"), 19);
    // The average names its numerator and denominator, 98 / 5 = 19.6, so that it can be worked out
    // again from their sums. Averages can't simply be added.
    EXPECT_EQ(summary.metrics->at(6).ratioOf, (std::vector<std::string>{"gross", "charges"}));

    // The feed keeps the events' order; the plan change yields no entry.
    ASSERT_TRUE(summary.recent.has_value());
    // Id and title are joined into one string, so that a failed comparison shows the whole feed
    // with its order at a glance.
    std::vector<std::string> feed;
    for (const RecentActivity& entry : *summary.recent) {
        feed.push_back(entry.id + " " + entry.title);
    }
    EXPECT_EQ(feed, (std::vector<std::string>{"evt_payment Payment", "evt_renewal Renewal", "evt_new New subscription",
                                              "evt_canceled Subscription canceled", "evt_refund Refund",
                                              "evt_payout Payout"}));

    // Today's charges by hour, yesterday's rows up to 15:30 (not the evening one), and the two US-dollar
    // subscriptions of the three.
    ASSERT_TRUE(summary.pulse.has_value());
    // One slot per local hour, with zero for the hours without rows. The two filled slots add up
    // to today's value: 9.41 + 23.97 = 33.38.
    std::vector<double> hours(24, 0.0);
    hours[9] = 9.41;
    hours[14] = 23.97;
    EXPECT_EQ(summary.pulse->hourlyToday, hours);
    // Compares like with like: yesterday as a whole came to 48.54, but by this time of day it
    // stood at 10.
    EXPECT_DOUBLE_EQ(*summary.pulse->sameTimeYesterday, 10);
    EXPECT_DOUBLE_EQ(*summary.pulse->mrr, 69);
    EXPECT_EQ(summary.pulse->activeSubscriptions, 2);
}

// Reading ends at the tenth page, at a cursor already used, or when there is no usable last id. Of
// these, the cap alone adds the note about missing days.
TEST_F(StripeFetch, pagesByCursorAndStopsAtTheCap) {
    struct Row {
        const char* name;
        std::vector<std::string> pages;
        // The "starting_after" of the second request on.
        std::vector<std::string> cursors;
        bool truncated;
    };
    std::vector<std::string> eleven, tenCursors;
    // All eleven pages promise more. A request carries the last id of the page before it, so
    // requests 2 to 10 use the ids of pages 1 to 9, which is why the cursors stop below 10.
    for (int page = 1; page <= 11; ++page) {
        const std::string p = "p" + std::to_string(page);
        eleven.push_back(ledgerPage(100, true, "txn_last_" + p, p));
        if (page < 10) {
            tenCursors.push_back("txn_last_" + p);
        }
    }
    // In the second row the third page ends with "txn_a" again, and following it would go round in
    // a circle, so there are three requests and two cursors. The last three rows show that a
    // number as id, a text "true" and a list with a stray 7 each end the reading after one page.
    const Row rows[] = {
        {"ten full pages, and more", eleven, tenCursors, true},
        {"a cursor seen before",
         {ledgerPage(2, true, "txn_a"), ledgerPage(2, true, "txn_b"), ledgerPage(2, true, "txn_a")},
         {"txn_a", "txn_b"},
         false},
        {"more promised, nothing sent",
         {ledgerPage(100, true, "txn_a"), R"({"data":[],"has_more":true})"},
         {"txn_a"},
         false},
        {"the last row has no text id",
         {R"({"has_more":true,"data":[{"id":42,"type":"charge","net":100,"currency":"usd","created":1775808900}]})"},
         {},
         false},
        {"has_more as text",
         {R"({"has_more":"true","data":[{"id":"txn_a","net":100,"created":1775808900}]})"},
         {},
         false},
        {"data of mixed shape",
         {R"({"has_more":true,"data":[{"id":"txn_a","net":100,"created":1775808900},7]})"},
         {},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        emptyExtras();
        for (const std::string& page : row.pages) {
            http->enqueueFor(ledgerAddress, Reply::json(page));
        }
        // The summary is copied out of the returned snapshot in the same statement. A reference
        // into that temporary would dangle from the next line on.
        const SpendSummary summary = *fetch().spendSummary;
        const auto ledger = ledgerRequests();
        // One request more than cursors. This has to hold before the loop below reads
        // `row.cursors[i - 1]`.
        ASSERT_EQ(ledger.size(), row.cursors.size() + 1);
        EXPECT_EQ(test::queryOf(ledger[0]).size(), 2u);
        for (std::size_t i = 1; i < ledger.size(); ++i) {
            const auto query = test::queryOf(ledger[i]);
            ASSERT_EQ(query.size(), 3u);
            // The start of the window must be the same on each page: a cursor continues one
            // particular filtered list.
            EXPECT_EQ(query[0], test::queryOf(ledger[0])[0]);
            EXPECT_EQ(query[1], (URLQueryItem{"limit", "100"}));
            EXPECT_EQ(query[2], (URLQueryItem{"starting_after", row.cursors[i - 1]}));
        }
        // Compared with the flag in both directions, so the note has to be there for the capped
        // row and missing for the others. Its 1000 is ten pages of a hundred rows.
        EXPECT_EQ(summary.source.ends_with(". More than 1000 ledger entries in the window, so the oldest days are "
                                           "incomplete"),
                  row.truncated)
            << summary.source;
    }
    // The ten pages read are all counted: a thousand one-dollar charges, and no eleventh request.
    reset();
    emptyExtras();
    for (const std::string& page : eleven) {
        http->enqueueFor(ledgerAddress, Reply::json(page));
    }
    EXPECT_DOUBLE_EQ(fetch().spendSummary->windowValue, 1000);
    // One of the eleven queued pages is left over, which shows that the cap stops the request
    // itself and does not merely discard the page afterwards.
    EXPECT_EQ(http->unusedReplies(), 1u);
}

// The ledger is the one list the fetch can't do without. A gap in it would give totals that look
// complete but are too low, so even a failure on page two throws away the hundred rows of page
// one.
TEST_F(StripeFetch, aFailedLedgerPageEndsTheFetchAndDropsWhatWasRead) {
    for (const bool onSecondPage : {false, true}) {
        // Built anew for each pass, as the rows for unreadable bodies are appended to it. The
        // status rows come from a shared helper, which takes the provider's name for the expected
        // errors and the fixed time.
        std::vector<test::StatusCase> cases = test::statusCases("Stripe", now);
        for (const auto& [name, body] : test::unreadableBodies()) {
            cases.push_back(
                {name, Reply::json(body), ProviderError::parseFailed("Stripe", "the response was not a JSON object")});
        }
        // These are all valid JSON, but none is an object. They have to give the same error as a
        // text that can't be parsed at all.
        for (const char* body : {"[]", R"("a text")", "42", "null", "true"}) {
            cases.push_back(
                {body, Reply::json(body), ProviderError::parseFailed("Stripe", "the response was not a JSON object")});
        }
        for (const test::StatusCase& row : cases) {
            SCOPED_TRACE(std::string(row.name) + (onSecondPage ? " on the second page" : " on the first page"));
            reset();
            // The extra lists are given replies although they must not be requested. If the fetch
            // went on by mistake, it would find an answer and the request count would show it.
            emptyExtras();
            if (onSecondPage) {
                http->enqueueFor(ledgerAddress, Reply::json(ledgerPage(100, true, "txn_last")));
            }
            http->enqueueFor(ledgerAddress, row.reply);
            EXPECT_EQ(failure(), row.expected);
            // Nothing after the failed page: neither another ledger page nor the extra lists.
            EXPECT_EQ(http->requestCount(), onSecondPage ? 2u : 1u);
        }
    }
}

// Failures of the connection keep their own type instead of becoming a ProviderError. A caller can
// therefore still tell a cancelled request from a timeout, which a common wrapper would hide.
TEST_F(StripeFetch, serviceErrorsPassThroughUnchanged) {
    for (const HTTPAPIError& error :
         {HTTPAPIError::transport("connection reset"), HTTPAPIError::timedOut(), HTTPAPIError::cancelled()}) {
        SCOPED_TRACE(error.what());
        reset();
        // The failure comes on the second page, so an error is expected to pass through from the
        // middle of the paging too. The extra lists need no replies here, because the fetch ends
        // before them.
        http->enqueueFor(ledgerAddress, Reply::json(ledgerPage(100, true, "txn_last")));
        http->enqueueFor(ledgerAddress, Reply::error(error));
        const auto thrown = test::thrownBy<HTTPAPIError>([&] { (void)fetch(); });
        ASSERT_TRUE(thrown.has_value());
        EXPECT_EQ(*thrown, error);
        EXPECT_EQ(http->requestCount(), 2u);
    }
}

TEST_F(StripeFetch, aBlankKeySendsNothing) {
    // No key, an empty one and one made of blanks are treated alike. The last shows that the test
    // for a missing key comes after the trimming.
    for (const std::optional<std::string>& key :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>(" \n\t ")}) {
        context.secret = key;
        EXPECT_EQ(failure(), ProviderError::missingCredentials("Stripe", "Paste a Stripe secret or restricted key."));
    }
    // Counts over all three keys, as there is no reset between them.
    EXPECT_EQ(http->requestCount(), 0u);
}

// Each extra list owns some figures, which go missing when it fails: the events own the feed and
// the recurring revenue movement, the subscriptions the current recurring revenue and their
// number. A status that ends the fetch on the ledger, such as 401, is tolerated here.
TEST_F(StripeFetch, aFailingExtraListRemovesOnlyItsOwnFigures) {
    struct Row {
        const char* name;
        std::optional<Reply> events;        // absent: the fixture
        std::optional<Reply> subscriptions; // absent: the fixture
    };
    // The rows mix refusals, service failures, unusable bodies and lost connections, because all
    // of them must have the same limited effect. The truncated body is a text cut off in the
    // middle, which can't be parsed.
    const Row rows[] = {
        {"events refused", Reply::status(401), std::nullopt},
        {"events rate limited", Reply::status(429, "", {{"Retry-After", "30"}}), std::nullopt},
        {"events unavailable", Reply::status(503), std::nullopt},
        {"events not an object", Reply::json("[]"), std::nullopt},
        {"events lost on the way", Reply::error(HTTPAPIError::transport("reset")), std::nullopt},
        {"subscriptions forbidden", std::nullopt, Reply::status(403, "no subscriptions scope")},
        {"subscriptions timed out", std::nullopt, Reply::error(HTTPAPIError::timedOut())},
        {"subscriptions truncated", std::nullopt, Reply::json(R"({"data":[{"id":"sub_1")")},
        {"both", Reply::status(500), Reply::status(500)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        http->enqueueFor(ledgerAddress, Reply::json(fixture("balance_transactions.json")));
        http->enqueueFor(eventsAddress, row.events.value_or(Reply::json(fixture("events.json"))));
        http->enqueueFor(subscriptionsAddress, row.subscriptions.value_or(Reply::json(fixture("subscriptions.json"))));
        const SpendSummary summary = *fetch().spendSummary;
        // Three requests in each row: failed events do not keep the subscriptions from being asked
        // for, and neither list is tried again.
        EXPECT_EQ(http->requestCount(), 3u);

        const bool events = !row.events.has_value();
        const bool subscriptions = !row.subscriptions.has_value();
        EXPECT_DOUBLE_EQ(summary.todayValue, 33.38);
        EXPECT_EQ(summary.daily.size(), 30u);
        EXPECT_EQ(summary.recent.has_value(), events);
        const auto metrics = test::metricValues(summary);
        EXPECT_EQ(metrics.count("new_mrr") + metrics.count("churned_mrr"), events ? 2u : 0u);
        // Nine metrics with the events and seven without. The difference is the two recurring
        // revenue movements, which are left out rather than shown as zero, since zero would claim
        // that nothing had changed.
        EXPECT_EQ(metrics.size(), events ? 9u : 7u);
        for (const DailySpend& day : summary.daily) {
            // The daily values have to follow the same rule as the totals, or a chart would draw a
            // flat line for figures that were not read.
            EXPECT_EQ(day.metrics->count("new_mrr"), events ? 1u : 0u);
        }
        EXPECT_EQ(summary.pulse->mrr.has_value(), subscriptions);
        EXPECT_EQ(summary.pulse->activeSubscriptions.has_value(), subscriptions);
        // The hours and yesterday's comparison come from the ledger alone, so they have to survive
        // the failure of either extra list.
        EXPECT_EQ(summary.pulse->hourlyToday->size(), 24u);
        EXPECT_TRUE(summary.pulse->sameTimeYesterday.has_value());
    }
}

// Cancellation is the exception to the tolerance for failing extra lists. Treating it as one more
// missing list would let a refresh that was called off return a partial snapshot as if it were a
// result.
TEST_F(StripeFetch, cancellingDuringAnExtraListEndsTheFetchAsCancelled) {
    struct Row {
        const char* name;
        bool duringEvents;
        bool serviceNoticed; // the request itself failed as cancelled, rather than finishing regardless
    };
    for (const Row& row :
         {Row{"events request cancelled", true, true}, Row{"events answered anyway", true, false},
          Row{"subscriptions request cancelled", false, true}, Row{"subscriptions answered anyway", false, false}}) {
        SCOPED_TRACE(row.name);
        reset();
        // Declared inside the loop because a stop request can't be taken back: a shared source
        // would start the second row already cancelled.
        std::stop_source stop;
        const Reply cancelling = Reply::handler([&, row](const HTTPRequest&) -> HTTPResponse {
            // The stop is requested from inside the reply, so it arrives exactly while this
            // request is under way. Requesting it before fetch() would end the fetch earlier and
            // miss the case.
            stop.request_stop();
            if (row.serviceNoticed) {
                throw HTTPAPIError::cancelled();
            }
            // The request succeeds with good data although the stop has been requested. No error
            // is raised here, so the fetch has to notice the cancellation by itself after the
            // reply.
            const std::string body = fixture(row.duringEvents ? "events.json" : "subscriptions.json");
            return HTTPResponse(200, {}, {body.begin(), body.end()});
        });
        http->enqueueFor(ledgerAddress, Reply::json(fixture("balance_transactions.json")));
        http->enqueueFor(eventsAddress, row.duringEvents ? cancelling : Reply::json(fixture("events.json")));
        http->enqueueFor(subscriptionsAddress, row.duringEvents ? Reply::json(emptyList) : cancelling);
        bool cancelled = false;
        try {
            withCancellationScope(stop.get_token(), [&] { (void)fetch(); });
        } catch (const HTTPAPIError& error) {
            cancelled = error.isCancelled();
        } catch (const CancellationError&) {
            cancelled = true;
        }
        EXPECT_TRUE(cancelled) << "a cancelled refresh must not come back as a snapshot";
        // Cancelled during the events, the subscriptions are never asked for.
        EXPECT_EQ(http->requestCount(), row.duringEvents ? 2u : 3u);
    }
}

// Sums that grow past the range of a double must not reach the summary as infinity. In the ledger
// they end the fetch with an error; in an extra list they remove just the figures that depend on
// it.
TEST_F(StripeFetch, hugeNumbers) {
    // 1e308 cents at a quantity of 100 are worth 1e308 dollars. One such subscription still fits
    // in a double, whose largest value is about 1.8e308, but two added together do not.
    const std::string subscriptionOf1e308 =
        R"({"id":"sub_x","items":{"data":[{"quantity":100,"price":{"unit_amount":1e308,"recurring":{"interval":"month"}}}]}})";
    const std::string newSubscriptionOf1e308 =
        R"({"id":"evt_x","type":"customer.subscription.created","created":1775808900,"data":{"object":)" +
        subscriptionOf1e308 + "}}";
    struct Row {
        const char* name;
        std::string ledger;
        std::string events;
        std::string subscriptions;
        std::optional<ProviderError> error;
        // Covers the feed and the new recurring revenue together, as both come from the events.
        // This and `mrr` are not looked at in the rows that expect an error.
        bool feed;
        bool mrr;
    };
    // Joins the copies with commas and puts none at the end, so the result fits straight into a
    // JSON array. The text is present once even if `times` is below 1.
    const auto repeated = [](const std::string& row, int times) {
        std::string rows = row;
        for (int i = 1; i < times; ++i) {
            rows += "," + row;
        }
        return rows;
    };
    const auto ledgerOf = [](const std::string& rows) { return R"({"has_more":false,"data":[)" + rows + "]}"; };
    // The one good row beside the odd ones. Whatever is skipped or dropped, today and the window
    // must both come to exactly 1.
    const std::string oneDollar = R"({"id":"t0","type":"charge","net":100,"amount":100,"created":1775808900})";
    const ProviderError tooLarge = ProviderError::parseFailed("Stripe", "the figures were too large to read");
    // Traced: 1.7e308 cents are 1.7e306 dollars, and 200 of them make 3.4e308, beyond a double. In
    // the third row plus and minus alternate, so the day's sum returns to zero while the hour of
    // 09:15 keeps growing. The row at 1e300 seconds is skipped, or its 500 cents would raise the
    // total from 1 to 6.
    const Row rows[] = {
        // Amounts are cents: it takes a couple of hundred of the largest numbers to overflow dollars.
        {"nets that overflow the day", ledgerOf(repeated(R"({"net":1.7e308,"created":1775808900})", 200)), emptyList,
         emptyList, tooLarge, false, false},
        {"gross volumes that overflow",
         ledgerOf(repeated(R"({"type":"charge","net":1,"amount":1.7e308,"created":1775808900})", 200)), emptyList,
         emptyList, tooLarge, false, false},
        // Charges at 09:15 and refunds at 14:00 cancel out in the day, but 09:15's hour overflows.
        {"an hour that overflows while its day does not",
         ledgerOf(repeated(R"({"net":1.7e308,"created":1775808900},{"net":-1.7e308,"created":1775826000})", 200)),
         emptyList, emptyList, tooLarge, false, false},
        {"a net beyond a double, as text", ledgerOf(R"({"net":"1e400","created":1775808900},)" + oneDollar), emptyList,
         emptyList, std::nullopt, true, true},
        {"a creation time no calendar holds", ledgerOf(R"({"net":500,"created":1e300},)" + oneDollar), emptyList,
         emptyList, std::nullopt, true, true},
        {"recurring revenue that overflows", ledgerOf(oneDollar), emptyList,
         R"({"has_more":false,"data":[)" + subscriptionOf1e308 + "," + subscriptionOf1e308 + "]}", std::nullopt, true,
         false},
        {"new recurring revenue that overflows", ledgerOf(oneDollar),
         R"({"has_more":false,"data":[)" + newSubscriptionOf1e308 + "," + newSubscriptionOf1e308 + "]}", emptyList,
         std::nullopt, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        http->enqueueFor(ledgerAddress, Reply::json(row.ledger));
        http->enqueueFor(eventsAddress, Reply::json(row.events));
        http->enqueueFor(subscriptionsAddress, Reply::json(row.subscriptions));
        // The fetch throws in these rows, so there is no summary to check. failure() runs it and
        // returns the error.
        if (row.error) {
            EXPECT_EQ(failure(), *row.error);
            continue;
        }
        const SpendSummary summary = *fetch().spendSummary;
        EXPECT_DOUBLE_EQ(summary.todayValue, 1);
        EXPECT_DOUBLE_EQ(summary.windowValue, 1);
        EXPECT_EQ(summary.recent.has_value(), row.feed);
        // If the movement overflows, the feed goes as well, the same outcome as for an events list
        // that failed. The ledger's figures checked above are not affected.
        EXPECT_EQ(test::metricValues(summary).count("new_mrr"), row.feed ? 1u : 0u);
        EXPECT_EQ(summary.pulse->mrr.has_value(), row.mrr);
    }
}

} // namespace
} // namespace tw
