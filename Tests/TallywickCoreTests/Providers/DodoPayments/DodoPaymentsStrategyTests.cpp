// Dodo Payments: the payment pages and their cap, the live or test host, the 30-day summary with its
// counts, feed and pulse, and what a failing extra list or payments page does to the fetch.
#include "Foundation/TimeZone.hpp"
#include "Providers/DodoPayments/DodoPaymentsDescriptor.hpp"
#include "Providers/DodoPayments/DodoPaymentsStrategy.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/ProviderErrorPrinter.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"
#include "TallywickCoreTests/Providers/DodoPayments/DodoTesting.hpp"
#include "TallywickCoreTests/Providers/RevenueLedgerTesting.hpp"
#include "TallywickCoreTests/ZonedDays.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;
using test::Reply;

// Runs the Dodo Payments strategy against a scripted server that answers by list name, and checks
// the requests, the 30-day summary and the effect of failures. A fetch reads the payment pages in
// order until a short page or the cap, then the five extra lists, and builds the summary from what
// could be read. A failing payments page ends the fetch, while a failing extra list only takes its
// own figures away. The fixture ties server, client and context together, so they have to be
// renewed as a set between rows. The last tests call the static summarize directly, with rows and
// a calendar of their own.
std::string fixture(const char* name) {
    return test::providerFixture("DodoPayments", name);
}

// A page of `count` one-dollar one-time payments made this morning.
std::string paymentsPage(std::size_t count) {
    // Amounts are in cents, so 100 is one dollar and a page's count is also its value in dollars.
    // With a count of 0 the result is a valid page with an empty list.
    std::string items;
    for (std::size_t i = 0; i < count; ++i) {
        // The comma goes before every item but the first, which keeps the JSON valid. The ids
        // start again at pay_0 on each page, so tests with several full pages also show that
        // payments are not merged by id. Having no subscription id makes a payment a one-time one.
        items += std::string(i > 0 ? "," : "") + R"({"payment_id":"pay_)" + std::to_string(i) +
                 R"(","total_amount":100,"currency":"USD","created_at":"2026-04-10T08:00:00Z"})";
    }
    return R"({"items":[)" + items + "]}";
}

// A missing feed and an empty one both come back as an empty list, so a test that has to tell them
// apart must look at summary.recent itself.
std::vector<std::string> feedOf(const SpendSummary& summary) {
    std::vector<std::string> ids;
    for (const RecentActivity& entry : summary.recent.value_or(std::vector<RecentActivity>{})) {
        ids.push_back(entry.id);
    }
    return ids;
}

// London, mid-April: the 30 days reach back over the spring change of 29 March.
class DodoFetch : public ::testing::Test {
protected:
    // Sets the local time zone for as long as the fixture lives. It is declared first so that it
    // is in force before the other members are built and until they are gone.
    const TimeZone::ScopedOverride zone{"Europe/London"};
    test::DodoServer server;
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    Date now = dateAt("2026-04-10T15:30:00+01:00");
    // The key is padded with a tab, a space and a line break; the Authorization header expected
    // later holds it trimmed.
    FetchContext context = test::providerContext(DodoPaymentsDescriptor::descriptor(), http, now, "\tdodo_key \n");

    void SetUp() override { server.serve(*http); }
    // The order matters: the old scripts are dropped, a new client is connected to the server, and
    // the context is pointed at that client. Without the last step the fetch would go on using the
    // old client while the tests count requests on the new one. Overrides and the secret are not
    // touched.
    void reset() {
        server.clear();
        http = std::make_shared<test::ScriptedHTTP>();
        server.serve(*http);
        context.http = http;
    }
    // Scripts all six lists. A test may script one of them again afterwards to replace its answer.
    // A list left unscripted reads as empty, not as failed.
    void scriptFixtures() {
        server.script("payments", Reply::json(fixture("payments.json")));
        server.script("failed", Reply::json(fixture("failed.json")));
        server.script("refunds", Reply::json(fixture("refunds.json")));
        server.script("disputes", Reply::json(fixture("disputes.json")));
        server.script("active", Reply::json(fixture("subscriptions_active.json")));
        server.script("cancelled", Reply::json(fixture("subscriptions_cancelled.json")));
    }
    UsageSnapshot fetch() const { return DodoPaymentsStrategy().fetch(context); }
    ProviderError failure() const {
        return test::providerErrorOf([&] { (void)fetch(); });
    }
};

TEST_F(DodoFetch, readsThePaymentsThenTheFiveLists) {
    scriptFixtures();
    const UsageSnapshot snapshot = fetch();

    const auto requests = http->requests();
    // One page of payments and one request for each of the five extra lists.
    ASSERT_EQ(requests.size(), 6u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.method(), "GET");
        EXPECT_EQ(request.request.headers, (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                                               {"Authorization", "Bearer dodo_key"}}));
        EXPECT_EQ(request.request.timeout, 15);
        // Both hosts are allowed whichever mode is chosen; the mode decides only which of them is
        // asked.
        EXPECT_EQ(request.allowedHosts, (std::vector<std::string>{"live.dodopayments.com", "test.dodopayments.com"}));
    }
    // The payments come first, alone; the five lists follow in whatever order they run.
    const std::string since = "2026-03-12T00:00:00Z";
    EXPECT_EQ(test::addressOf(requests[0]), "https://live.dodopayments.com/payments");
    // The window is 30 calendar days including today: 20 days from 12 to 31 March and 10 in April.
    // It starts at London midnight, which is 00:00 UTC because summer time had not begun.
    EXPECT_EQ(test::queryOf(requests[0]),
              (std::vector<URLQueryItem>{
                  {"created_at_gte", since}, {"status", "succeeded"}, {"page_size", "100"}, {"page_number", "0"}}));
    std::vector<std::string> lists;
    // Starts at 1 because request 0 is the payments page checked above.
    for (std::size_t i = 1; i < requests.size(); ++i) {
        lists.push_back(test::addressOf(requests[i]) + " " +
                        std::string(URLComponents(requests[i].request.url).percentEncodedQuery().value_or("")));
    }
    // The five lists may be sent in a different order on each run, so they are sorted before the
    // comparison.
    std::sort(lists.begin(), lists.end());
    const std::string host = "https://live.dodopayments.com";
    // The queries are compared as raw text, so the order of the parameters and the encoded colons
    // count. The two subscription requests carry no start date: a subscription begun before the
    // window still brings recurring revenue, and one begun earlier can be cancelled within it.
    EXPECT_EQ(lists, (std::vector<std::string>{
                         host + "/disputes page_size=100&page_number=0&created_at_gte=2026-03-12T00%3A00%3A00Z",
                         host + "/payments page_size=100&page_number=0&created_at_gte=2026-03-12T00%3A00%3A00Z&"
                                "status=failed",
                         host + "/refunds page_size=100&page_number=0&created_at_gte=2026-03-12T00%3A00%3A00Z&"
                                "status=succeeded",
                         host + "/subscriptions page_size=100&page_number=0&status=cancelled",
                         host + "/subscriptions page_size=100&status=active&page_number=0",
                     }));

    EXPECT_EQ(snapshot.accountID, context.accountID);
    EXPECT_EQ(snapshot.providerID, ProviderID::dodoPayments);
    EXPECT_EQ(snapshot.unit, UsageUnit::usd);
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_EQ(snapshot.sourceLabel, "dodo-payments.payments");
    EXPECT_FALSE(snapshot.limit || snapshot.remaining || snapshot.resetsAt || snapshot.identity || snapshot.activity);
    EXPECT_FALSE(snapshot.domains || snapshot.projects || snapshot.quotaNeedsApproval);
    // The snapshot's used value is today's takings, 78, not the window's 143.
    EXPECT_EQ(snapshot.used, 78);
}

TEST_F(DodoFetch, summarizesTheRecordedPages) {
    scriptFixtures();
    const SpendSummary summary = *fetch().spendSummary;
    // Today's 78 is 29 in the ten o'clock hour's predecessor, 09:00 to 10:00, plus 49 from 14:00,
    // as the hourly pulse shows.
    EXPECT_EQ(summary.todayValue, 78);
    EXPECT_EQ(summary.windowValue, 143);
    EXPECT_EQ(summary.windowDays, 30);
    EXPECT_EQ(summary.topLabel, "8 payments");
    EXPECT_EQ(summary.topLabelTitle, "Volume");
    EXPECT_EQ(summary.currencyCode, "USD");
    EXPECT_TRUE(summary.reportsToday);
    EXPECT_FALSE(summary.isEstimate || summary.isApproximate || summary.reportsTokens);
    EXPECT_EQ(summary.source, "Dodo Payments' payment list. Amounts in EUR, JPY are not included, because converting "
                              "them would need a rate this app does not fetch");

    ASSERT_EQ(summary.daily.size(), 30u);
    // The first day starts at midnight GMT and the last at midnight summer time, which is 23:00
    // UTC the evening before. Stepping back in blocks of 24 hours would therefore miss the first
    // midnight by an hour.
    EXPECT_EQ(summary.daily.front().day, dateAt("2026-03-12T00:00:00Z"));
    EXPECT_EQ(summary.daily.back().day, dateAt("2026-04-10T00:00:00+01:00"));
    // Before and after the change of the 29th, one day; its churn is the starter plan cancelled at 03:00.
    const DailySpend& spring = test::dayStarting(summary, dateAt("2026-03-29T00:00:00Z"));
    EXPECT_EQ(spring.value, 10);
    // usd_amount and usd_payments appear among the daily metrics but not among the summary's own.
    // They are there so that an average can be worked out over days.
    EXPECT_EQ(spring.metrics, (std::map<std::string, double>{{"churned_mrr", 19},
                                                             {"new_mrr", 0},
                                                             {"one_time_payments", 1},
                                                             {"payments", 2},
                                                             {"subscription_payments", 1},
                                                             {"usd_amount", 10},
                                                             {"usd_payments", 2}}));
    // The 19 here and the 10 on the last day make up the 29 of new_mrr expected for the window.
    EXPECT_EQ(test::dayStarting(summary, dateAt("2026-03-20T00:00:00Z")).metrics->at("new_mrr"), 19);
    EXPECT_EQ(summary.daily.back().metrics->at("new_mrr"), 10);
    // The yen payment counts as a payment but brings no dollars.
    const DailySpend& yen = test::dayStarting(summary, dateAt("2026-03-28T00:00:00Z"));
    EXPECT_EQ(yen.value, 0);
    EXPECT_EQ(yen.metrics->at("payments"), 1);
    EXPECT_EQ(yen.metrics->at("usd_payments"), 0);
}

TEST_F(DodoFetch, metricsFeedAndPulseOfTheRecordedPages) {
    scriptFixtures();
    const SpendSummary summary = *fetch().spendSummary;
    const auto metrics = test::metricValues(summary);
    // The average divides 143 by the six dollar payments, not by all eight, because payments in
    // other currencies add no dollars. The kinds add up as well: 5 one-time and 3 from
    // subscriptions make 8.
    EXPECT_EQ(metrics, (std::map<std::string, double>{{"average_payment", 143.0 / 6},
                                                      {"churned_mrr", 19},
                                                      {"new_mrr", 29},
                                                      {"one_time_payments", 5},
                                                      {"payments", 8},
                                                      {"subscription_payments", 3}}));
    // The map compared above is sorted by key, so the order in which the metrics are listed needs
    // its own check.
    std::vector<std::string> order;
    for (const SpendMetric& metric : *summary.metrics) {
        order.push_back(metric.id);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"payments", "subscription_payments", "one_time_payments",
                                               "average_payment", "new_mrr", "churned_mrr"}));
    // Index 3 is average_payment. An average cannot be added up across days, so the metric names
    // the two daily figures to add and then divide, here 143 and 6.
    EXPECT_EQ(summary.metrics->at(3).ratioOf, (std::vector<std::string>{"usd_amount", "usd_payments"}));

    // Newest first and cut to eight; the renewal and the euro payment share a time and keep their order.
    EXPECT_EQ(feedOf(summary), (std::vector<std::string>{"pay_new", "pay_no_amount", "pay_renewal", "pay_eur",
                                                         "pay_late", "pay_once", "failed-pay_declined", "ref_1"}));
    const RecentActivity& newest = summary.recent->front();
    // The plan name "Team" and the final 10 come from the active subscriptions. When that list
    // fails, the same payment is titled "Subscription" and has no such figure.
    EXPECT_EQ(newest, RecentActivity("pay_new", "New subscription", "Team", 49, "USD", dateAt("2026-04-10T13:00:00Z"),
                                     RecentActivity::Kind::newSubscription, 10));

    // The slots are hours on the London clock. The newest payment, at 13:00 UTC, is at 14:00
    // summer time and lands in slot 14. Together the slots give today's 78.
    std::vector<double> hours(24, 0.0);
    hours[9] = 29;
    hours[14] = 49;
    EXPECT_EQ(summary.pulse->hourlyToday, hours);
    EXPECT_EQ(summary.pulse->sameTimeYesterday, 15);
    EXPECT_EQ(summary.pulse->mrr, 39);
    EXPECT_EQ(summary.pulse->activeSubscriptions, 2);
}

TEST_F(DodoFetch, pagesFromZeroUpToTen) {
    struct Row {
        const char* name;
        // The number of payments on each page, in the order the server hands them out.
        std::vector<std::size_t> pages;
        bool truncated;
    };
    // A full page means another may follow, so it is asked for, and a short or empty one ends the
    // paging. The first row scripts an eleventh page that must stay unread. A full tenth page
    // counts as cut off, whereas 99 on the tenth, 999 payments in all, shows that the list has
    // ended.
    const Row rows[] = {
        {"ten full pages", std::vector<std::size_t>(11, 100), true},
        {"nine full pages and one short", {100, 100, 100, 100, 100, 100, 100, 100, 100, 99}, false},
        {"a full page, then an empty one", {100, 0}, false},
        {"one short page", {42}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        std::vector<Reply> pages;
        for (const std::size_t count : row.pages) {
            pages.push_back(Reply::json(paymentsPage(count)));
        }
        server.script("payments", pages);
        const SpendSummary summary = *fetch().spendSummary;
        std::vector<std::string> numbers;
        for (const auto& request : http->requests()) {
            // The list of failed payments uses the same address with another status, so the path
            // alone would not tell the two apart.
            if (test::DodoServer::listOf(request.request) == "payments") {
                // page_number is the last parameter of a payments request, which is why the last
                // query item is read.
                numbers.push_back(*test::queryOf(request).back().value);
            }
        }
        // Ten is the cap: eleven scripted pages must give ten requests, numbered 0 to 9.
        const std::size_t expected = std::min<std::size_t>(row.pages.size(), 10);
        ASSERT_EQ(numbers.size(), expected);
        for (std::size_t i = 0; i < expected; ++i) {
            EXPECT_EQ(numbers[i], std::to_string(i));
        }
        std::size_t rowsRead = 0;
        for (std::size_t i = 0; i < expected; ++i) {
            rowsRead += row.pages[i];
        }
        // Every scripted payment is one dollar made today, so today's value is the number of rows
        // read. Ten full pages give 1000.
        EXPECT_EQ(summary.todayValue, static_cast<double>(rowsRead));
        EXPECT_EQ(
            summary.source.ends_with(". More than 1000 payments in the window, so the oldest days are incomplete"),
            row.truncated)
            << summary.source;
    }
}

TEST_F(DodoFetch, aFailedPaymentsPageEndsTheFetchAndDropsWhatWasRead) {
    // The second pass puts the failure on page 1, to show that a hundred payments already read are
    // not returned as if they were complete.
    for (const bool onLaterPage : {false, true}) {
        std::vector<test::StatusCase> cases = test::statusCases("Dodo Payments", now);
        for (const auto& [name, body] : test::unreadableBodies()) {
            cases.push_back({name, Reply::json(body),
                             ProviderError::parseFailed("Dodo Payments", "the response was not a JSON object")});
        }
        // These bodies are valid JSON but not objects, and must give the same error as unreadable
        // ones.
        for (const char* body : {"[]", R"("items")", "7", "null"}) {
            cases.push_back({body, Reply::json(body),
                             ProviderError::parseFailed("Dodo Payments", "the response was not a JSON object")});
        }
        for (const test::StatusCase& row : cases) {
            SCOPED_TRACE(std::string(row.name) + (onLaterPage ? " on page 1" : " on page 0"));
            reset();
            if (onLaterPage) {
                // The first page has to be full, otherwise the fetch would stop there and never
                // meet the failing reply.
                server.script("payments", {Reply::json(paymentsPage(100)), row.reply});
            } else {
                server.script("payments", row.reply);
            }
            EXPECT_EQ(failure(), row.expected);
            // The extra lists are read only after the last payments page.
            EXPECT_EQ(test::DodoServer::listsOf(*http),
                      std::vector<std::string>(onLaterPage ? 2 : 1, std::string("payments")));
        }
    }
    // The service's own errors pass through unchanged.
    reset();
    server.script("payments", {Reply::json(paymentsPage(100)), Reply::error(HTTPAPIError::timedOut())});
    // The error has to arrive as the client's own type, so it is caught as an HTTPAPIError and not
    // through failure().
    const auto thrown = test::thrownBy<HTTPAPIError>([&] { (void)fetch(); });
    ASSERT_TRUE(thrown.has_value());
    EXPECT_TRUE(thrown->isTimedOut());
}

TEST_F(DodoFetch, aPageWithoutAListOfItemsEndsPagingQuietly) {
    // The list is missing, is an object, or holds numbers where payments belong. The body is still
    // a JSON object, so this reads as no payments and not as a parse error.
    for (const char* body : {R"({"data":[]})", R"({"items":{"payment_id":"p"}})", R"({"items":[1,2]})"}) {
        SCOPED_TRACE(body);
        reset();
        server.script("payments", Reply::json(body));
        const SpendSummary summary = *fetch().spendSummary;
        EXPECT_EQ(summary.windowValue, 0);
        EXPECT_FALSE(summary.topLabel.has_value());
        EXPECT_EQ(test::DodoServer::listsOf(*http).front(), "payments");
        // One payments request and five lists: paging stopped at page 0, yet the rest of the fetch
        // went on.
        EXPECT_EQ(http->requestCount(), 6u);
    }
}

TEST_F(DodoFetch, theModeOverrideChoosesTheHost) {
    struct Row {
        std::optional<std::string> mode;
        const char* host;
        const char* source;
    };
    // The mode is trimmed and compared without regard to case. Empty text and no setting both mean
    // live.
    const Row rows[] = {
        {" Test\n", "test.dodopayments.com", "Dodo Payments, test mode"},
        {"TEST", "test.dodopayments.com", "Dodo Payments, test mode"},
        {"live", "live.dodopayments.com", "Dodo Payments' payment list"},
        {"", "live.dodopayments.com", "Dodo Payments' payment list"},
        {std::nullopt, "live.dodopayments.com", "Dodo Payments' payment list"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode.value_or("(none)"));
        reset();
        // reset leaves the overrides alone, so without this the last row, which sets no mode,
        // would inherit the one before it.
        context.overrides.clear();
        if (row.mode) {
            context.overrides["mode"] = *row.mode;
        }
        // The source names test mode, so that figures from test payments are not taken for real
        // revenue.
        EXPECT_EQ(fetch().spendSummary->source, row.source);
        // The count comes first so that the loop below is known to check the payments request and
        // the five lists, all of which must go to the same host.
        ASSERT_EQ(http->requestCount(), 6u);
        for (const auto& request : http->requests()) {
            EXPECT_EQ(request.request.url.host(), row.host);
        }
    }
    // Another provider's word for test mode is not read as live: the fetch stops with the forms' reason.
    reset();
    context.overrides = {{"mode", "sandbox"}};
    EXPECT_EQ(failure(),
              ProviderError::missingSetting("Dodo Payments", "“sandbox” is not one of the choices for "
                                                             "Mode. Change Mode in Settings, Accounts, Edit."));
    // An unknown mode stops the fetch before the first request, so the key is sent to neither
    // host.
    EXPECT_EQ(http->requestCount(), 0u);
}

TEST_F(DodoFetch, aBlankKeySendsNothing) {
    // No key at all and a key of nothing but white space are the same mistake to the user and give
    // the same message.
    for (const std::optional<std::string>& key : {std::optional<std::string>(), std::optional<std::string>("\n  ")}) {
        context.secret = key;
        EXPECT_EQ(failure(), ProviderError::missingCredentials("Dodo Payments", "Paste a Dodo Payments API key."));
    }
    EXPECT_EQ(http->requestCount(), 0u);
}

TEST_F(DodoFetch, eachFailingListRemovesOnlyItsOwnFigures) {
    struct Row {
        const char* list;
        Reply failure;
        std::vector<std::string> feed;
        // Whether the recurring revenue figures, new and churned, are expected at all.
        bool movement;
        double churned;
    };
    // The full feed, cut to eight. One dispute, dis_1, is the next in line and shows up when an
    // entry above it goes away.
    const std::vector<std::string> all{"pay_new",  "pay_no_amount", "pay_renewal",         "pay_eur",
                                       "pay_late", "pay_once",      "failed-pay_declined", "ref_1"};
    // The failures differ on purpose: statuses, an unreadable body and a transport error all have
    // the same effect on an extra list. Even a 401 does not end the fetch. Losing "failed" or
    // "refunds" frees a place that dis_1 takes, while losing "disputes" leaves the feed as it was,
    // because dis_1 had already been cut.
    const Row rows[] = {
        {"failed",
         Reply::status(500),
         {"pay_new", "pay_no_amount", "pay_renewal", "pay_eur", "pay_late", "pay_once", "ref_1", "dis_1"},
         true,
         19},
        {"refunds",
         Reply::status(401),
         {"pay_new", "pay_no_amount", "pay_renewal", "pay_eur", "pay_late", "pay_once", "failed-pay_declined", "dis_1"},
         true,
         19},
        {"disputes", Reply::json("not json"), all, true, 19},
        // Without the cancelled subscriptions there is no churn and no cancellation in the feed.
        {"cancelled", Reply::error(HTTPAPIError::transport("reset")), all, true, 0},
        // Without the active ones there is no movement at all, and no plan for the new subscription's payment.
        {"active", Reply::status(403), all, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.list);
        reset();
        scriptFixtures();
        // Must come after scriptFixtures, which would otherwise put the working answer back.
        server.script(row.list, row.failure);
        const SpendSummary summary = *fetch().spendSummary;
        // Both totals come from the payments alone, so no failing list may move them.
        EXPECT_EQ(summary.todayValue, 78);
        EXPECT_EQ(summary.windowValue, 143);
        EXPECT_EQ(feedOf(summary), row.feed);
        const auto metrics = test::metricValues(summary);
        // A figure that could not be read is absent, which differs from 0. Without the cancelled
        // list churned_mrr is still there with the value 0; without the active list both keys are
        // gone.
        EXPECT_EQ(metrics.count("new_mrr"), row.movement ? 1u : 0u);
        EXPECT_EQ(summary.daily.back().metrics->count("churned_mrr"), row.movement ? 1u : 0u);
        if (row.movement) {
            EXPECT_EQ(metrics.at("churned_mrr"), row.churned);
            EXPECT_EQ(summary.pulse->mrr, 39);
            EXPECT_EQ(summary.pulse->activeSubscriptions, 2);
        } else {
            // The four left are the ones that come from payments: the three counts and the
            // average.
            EXPECT_EQ(metrics.size(), 4u);
            EXPECT_FALSE(summary.pulse->mrr || summary.pulse->activeSubscriptions);
            EXPECT_EQ(summary.recent->front(),
                      RecentActivity("pay_new", "New subscription", "Subscription", 49, "USD",
                                     dateAt("2026-04-10T13:00:00Z"), RecentActivity::Kind::newSubscription));
        }
        EXPECT_EQ(summary.pulse->hourlyToday->size(), 24u);
    }

    // All five failing: the feed of the succeeded payments alone, and no recurring revenue.
    reset();
    // The extra lists are failed explicitly, because leaving them unscripted would make them read
    // as empty and give a recurring revenue of 0.
    server.script("payments", Reply::json(fixture("payments.json")));
    for (const char* list : {"failed", "refunds", "disputes", "active", "cancelled"}) {
        server.script(list, Reply::status(503));
    }
    const SpendSummary alone = *fetch().spendSummary;
    // The two spring payments move up into the places that the declined payment and the refund
    // held.
    EXPECT_EQ(feedOf(alone), (std::vector<std::string>{"pay_new", "pay_no_amount", "pay_renewal", "pay_eur", "pay_late",
                                                       "pay_once", "pay_spring_bst", "pay_spring_gmt"}));
    EXPECT_EQ(test::metricValues(alone).size(), 4u);
    EXPECT_FALSE(alone.pulse->mrr.has_value());
}

TEST_F(DodoFetch, anAccountWithoutPayments) {
    // Nothing is scripted, so all six lists are read and found empty. That is why the figures
    // below are zeros and not missing.
    const SpendSummary summary = *fetch().spendSummary;
    ASSERT_EQ(summary.daily.size(), 30u);
    for (const DailySpend& day : summary.daily) {
        EXPECT_EQ(day.value, 0);
        EXPECT_EQ(day.metrics, (std::map<std::string, double>{{"churned_mrr", 0},
                                                              {"new_mrr", 0},
                                                              {"one_time_payments", 0},
                                                              {"payments", 0},
                                                              {"subscription_payments", 0},
                                                              {"usd_amount", 0},
                                                              {"usd_payments", 0}}));
    }
    // No payments means no label, rather than "0 payments".
    EXPECT_FALSE(summary.topLabel.has_value());
    EXPECT_EQ(summary.todayValue, 0);
    EXPECT_EQ(summary.windowValue, 0);
    // With no dollar payments the average is 0, not the result of dividing zero by zero.
    EXPECT_EQ(test::metricValues(summary).at("average_payment"), 0);
    // The feed is present but empty, unlike the missing feed that the direct calls to summarize
    // expect.
    EXPECT_EQ(summary.recent, std::vector<RecentActivity>{});
    EXPECT_EQ(summary.pulse->mrr, 0);
    EXPECT_EQ(summary.pulse->activeSubscriptions, 0);
    EXPECT_EQ(summary.pulse->sameTimeYesterday, 0);

    // One payment still reads as "payments": there is no singular.
    reset();
    server.script("payments", Reply::json(paymentsPage(1)));
    EXPECT_EQ(fetch().spendSummary->topLabel, "1 payments");
}

TEST_F(DodoFetch, hugeNumbers) {
    std::string overflowing = R"({"items":[)";
    // In dollars each amount is 1.7e306, and 200 of them make 3.4e308, beyond the largest double
    // of about 1.8e308. A much shorter list would still fit once the cents are converted.
    for (int i = 0; i < 200; ++i) {
        overflowing +=
            std::string(i > 0 ? "," : "") +
            R"({"payment_id":"p","total_amount":1.7e308,"currency":"USD","created_at":"2026-04-10T08:00:00Z"})";
    }
    server.script("payments", Reply::json(overflowing + "]}"));
    EXPECT_EQ(failure(), ProviderError::parseFailed("Dodo Payments", "the figures were too large to read"));

    // Payments and reversals that cancel out in the day still overflow the morning's hour.
    reset();
    std::string cancelling = R"({"items":[)";
    // Each pair adds and takes away 1.7e306 dollars, so the day's sum keeps returning to 0 and
    // stays finite. The two halves fall in different London hours, 9 and 14, so hour 9 alone
    // gathers 200 positive amounts and overflows.
    for (int i = 0; i < 200; ++i) {
        cancelling += std::string(i > 0 ? "," : "") +
                      R"({"total_amount":1.7e308,"created_at":"2026-04-10T08:00:00Z"},)"
                      R"({"total_amount":-1.7e308,"created_at":"2026-04-10T13:00:00Z"})";
    }
    server.script("payments", Reply::json(cancelling + "]}"));
    EXPECT_EQ(failure(), ProviderError::parseFailed("Dodo Payments", "the figures were too large to read"));

    // Recurring revenue that overflows goes with the active subscriptions; the payments still count.
    reset();
    std::string subscriptions = R"({"items":[)";
    // 1e308 cents a day is 1e306 dollars, or about 3e307 a month. Ten such subscriptions come to
    // about 3e308, more than a double can hold.
    for (int i = 0; i < 10; ++i) {
        subscriptions += std::string(i > 0 ? "," : "") + R"({"subscription_id":"s)" + std::to_string(i) +
                         R"(","recurring_pre_tax_amount":1e308,"payment_frequency_interval":"day",)"
                         R"("created_at":"2026-04-10T08:00:00Z"})";
    }
    server.script("payments", Reply::json(paymentsPage(3)));
    server.script("active", Reply::json(subscriptions + "]}"));
    const SpendSummary summary = *fetch().spendSummary;
    EXPECT_EQ(summary.todayValue, 3);
    EXPECT_FALSE(summary.pulse->mrr.has_value());
    EXPECT_EQ(test::metricValues(summary).count("new_mrr"), 0u);
    // The feed still holds the three payments, so losing the recurring revenue does not take it
    // away.
    EXPECT_EQ(summary.recent->size(), 3u);

    // A text amount beyond a double is no amount; a number beyond one makes the page unreadable.
    reset();
    server.script(
        "payments",
        Reply::json(R"({"items":[{"payment_id":"p","total_amount":"1e999","created_at":"2026-04-10T08:00:00Z"}]})"));
    // An amount that cannot be read leaves the payment out of the count, so there is no label, but
    // the fetch itself succeeds.
    EXPECT_EQ(fetch().spendSummary->topLabel, std::nullopt);
    reset();
    server.script("payments", Reply::json(R"({"items":[{"total_amount":1e999}]})"));
    EXPECT_EQ(failure(), ProviderError::parseFailed("Dodo Payments", "the response was not a JSON object"));
}

TEST(DodoSummary, mistypedFieldsCountAsAbsent) {
    const TimeZone::ScopedOverride zone{"UTC"};
    const Calendar calendar = test::calendarIn("UTC");
    const Date now = dateAt("2026-04-10T12:00:00Z");
    struct Row {
        const char* name;
        std::string row;
        double today;
        double oneTime;
    };
    // 250 cents are 2.5 dollars. A wrong type in an optional field falls back to its default:
    // dollars for the currency, a one-time payment for the subscription id. Without a readable
    // amount or date the payment counts for nothing today. "2,50" is not read as a number, because
    // of its comma.
    const Row rows[] = {
        {"a currency that is no text is dollars", R"({"total_amount":250,"currency":840})", 2.5, 1},
        {"a subscription id that is no text", R"({"total_amount":250,"subscription_id":12})", 2.5, 1},
        {"a subscription id of null", R"({"total_amount":250,"subscription_id":null})", 2.5, 1},
        {"an amount of words", R"({"total_amount":"2,50"})", 0, 0},
        {"an amount that is an object", R"({"total_amount":{"value":250}})", 0, 0},
        {"a date that is a number", R"({"total_amount":250,"created_at":1775822400})", 0, 0},
        {"a date of a day only", R"({"total_amount":250,"created_at":"2026-04-10"})", 2.5, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The row's own "created_at" wins over the noon default.
        std::string row = r.row;
        // Rows that bring a date of their own are left alone, so that no object ends up with the
        // key twice.
        if (row.find("created_at") == std::string::npos) {
            // Position 1 is just after the opening brace. The inserted text ends in a comma
            // because the row's own fields follow it.
            row.insert(1, R"("created_at":"2026-04-10T12:00:00Z",)");
        }
        const auto parsed = JSONValue::parse(row);
        ASSERT_TRUE(parsed.has_value());
        const SpendSummary summary =
            DodoPaymentsStrategy::summarize({*parsed}, now, calendar, false, false, std::nullopt);
        EXPECT_DOUBLE_EQ(summary.todayValue, r.today);
        EXPECT_EQ(test::metricValues(summary).at("one_time_payments"), r.oneTime);
        // An id of 12 or null must not make the payment a subscription payment; it stays one-time.
        EXPECT_EQ(test::metricValues(summary).at("subscription_payments"), 0);
    }
}

TEST(DodoSummary, thePulseOnTheDayTheClocksChange) {
    const Calendar calendar = test::calendarIn("Europe/London");
    const TimeZone::ScopedOverride zone{"Europe/London"};
    const Date now = dateAt("2026-03-29T15:00:00+01:00");
    // On this day the clock goes from 01:00 straight to 02:00. The payment at 02:30 summer time is
    // only an hour and a half after midnight, yet belongs to slot 2. The other rows fall just
    // before now, on either side of the same time yesterday, and tomorrow.
    const std::vector<std::pair<const char*, int>> payments{
        {"2026-03-29T00:30:00Z", 100}, {"2026-03-29T02:30:00+01:00", 200}, {"2026-03-29T14:59:00+01:00", 300},
        {"2026-03-28T14:30:00Z", 400}, {"2026-03-28T15:30:00Z", 800},      {"2026-03-30T10:00:00+01:00", 1600}};
    std::vector<JSONValue> rows;
    for (const auto& [at, cents] : payments) {
        rows.push_back(*JSONValue::parse(std::string(R"({"total_amount":)") + std::to_string(cents) +
                                         R"(,"created_at":")" + at + R"("})"));
    }
    const SpendSummary summary = DodoPaymentsStrategy::summarize(rows, now, calendar, false, false, std::nullopt);
    std::vector<double> hours(24, 0.0);
    hours[0] = 1;
    hours[2] = 2;
    hours[14] = 3;
    EXPECT_EQ(summary.pulse->hourlyToday, hours);
    // Yesterday is cut at 15:00 on the clock, so the 4 dollars at 14:30 count and the 8 at 15:30
    // do not. Going back exactly 24 hours from now would stop at 14:00 and miss both.
    EXPECT_EQ(summary.pulse->sameTimeYesterday, 4);
    // No extra lists are passed to summarize here, so the recurring figures are missing rather
    // than 0.
    EXPECT_FALSE(summary.pulse->mrr || summary.pulse->activeSubscriptions);
    ASSERT_EQ(summary.daily.size(), 30u);
    // Today began before the change, so its midnight is still 00:00 UTC although now is in summer
    // time.
    EXPECT_EQ(summary.daily.back().day, dateAt("2026-03-29T00:00:00Z"));
    // 1 + 2 + 3 dollars, the same payments as in the hourly slots.
    EXPECT_EQ(summary.daily.back().value, 6);
    EXPECT_EQ(summary.daily.front().day, dateAt("2026-02-28T00:00:00Z"));
    // Tomorrow's payment is in the window's value and count but in no day.
    EXPECT_EQ(summary.windowValue, 34);
    // The label counts all six rows, while the metric below adds up the days and so leaves out
    // tomorrow's payment. The 34 dollars above include its 16.
    EXPECT_EQ(summary.topLabel, "6 payments");
    EXPECT_EQ(test::metricValues(summary).at("payments"), 5);
    EXPECT_FALSE(summary.recent.has_value());
}

} // namespace
} // namespace tw
