// What every surface that shows one figure of an account's summary says, for each provider whose
// service can leave today unreported: the tray's figure, tooltip and labels, the Settings card, the
// account card's headline and the overview line all take the window's figure with its span there,
// and today's figure where the service gives one.
#include "Features/OverviewView/AccountSummaryRowModel.hpp"
#include "Features/PopoverView/AccountCardModel.hpp"
#include "Features/Settings/AccountSettingsCardModel.hpp"

#include "Config/SpendWindow.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Text.hpp"
#include "Foundation/TimeZone.hpp"
#include "Providers/Algolia/AlgoliaDescriptor.hpp"
#include "Providers/Algolia/AlgoliaStrategy.hpp"
#include "Providers/ClickHouseCloud/ClickHouseCloudDescriptor.hpp"
#include "Providers/ClickHouseCloud/ClickHouseCloudStrategy.hpp"
#include "Providers/Datadog/DatadogDescriptor.hpp"
#include "Providers/Datadog/DatadogStrategy.hpp"
#include "Providers/ElasticEmail/ElasticEmailDescriptor.hpp"
#include "Providers/ElasticEmail/ElasticEmailStrategy.hpp"
#include "Providers/Gumroad/GumroadDescriptor.hpp"
#include "Providers/Gumroad/GumroadStrategy.hpp"
#include "Providers/LemonSqueezy/LemonSqueezyDescriptor.hpp"
#include "Providers/LemonSqueezy/LemonSqueezyStrategy.hpp"
#include "Providers/Paddle/PaddleDescriptor.hpp"
#include "Providers/Paddle/PaddleStrategy.hpp"
#include "Providers/Plausible/PlausibleDescriptor.hpp"
#include "Providers/Plausible/PlausibleStrategy.hpp"
#include "Providers/Polar/PolarDescriptor.hpp"
#include "Providers/Polar/PolarStrategy.hpp"
#include "Providers/Postmark/PostmarkDescriptor.hpp"
#include "Providers/Postmark/PostmarkStrategy.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Providers/Render/RenderDescriptor.hpp"
#include "Providers/Render/RenderStrategy.hpp"
#include "Providers/RevenueCat/RevenueCatDescriptor.hpp"
#include "Providers/RevenueCat/RevenueCatStrategy.hpp"
#include "Providers/RunPod/RunPodDescriptor.hpp"
#include "Providers/RunPod/RunPodStrategy.hpp"
#include "Providers/Scaleway/ScalewayDescriptor.hpp"
#include "Providers/Scaleway/ScalewayStrategy.hpp"
#include "Providers/SendGrid/SendGridDescriptor.hpp"
#include "Providers/SendGrid/SendGridStrategy.hpp"
#include "Providers/Sentry/SentryDescriptor.hpp"
#include "Providers/Sentry/SentryStrategy.hpp"
#include "Providers/Shopify/ShopifyDescriptor.hpp"
#include "Providers/Shopify/ShopifyStrategy.hpp"
#include "Providers/Square/SquareDescriptor.hpp"
#include "Providers/Square/SquareStrategy.hpp"
#include "Providers/Stripe/StripeDescriptor.hpp"
#include "Providers/Stripe/StripeStrategy.hpp"
#include "Providers/Umami/UmamiDescriptor.hpp"
#include "Providers/Umami/UmamiStrategy.hpp"
#include "Providers/Upstash/UpstashDescriptor.hpp"
#include "Providers/Upstash/UpstashStrategy.hpp"
#include "Providers/Whop/WhopDescriptor.hpp"
#include "Providers/Whop/WhopStrategy.hpp"
#include "Providers/WooCommerce/WooCommerceDescriptor.hpp"
#include "Providers/WooCommerce/WooCommerceStrategy.hpp"
#include "Support/Model/Formatting.hpp"
#include "Support/Popover/StatusItemPresentation.hpp"
#include "Support/ProviderTesting.hpp"
#include "Support/StrategyFetch.hpp"
#include "Support/TestDates.hpp"
#include "Support/Widget/WidgetRules.hpp"
#include "Support/Widget/WidgetSnapshot.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;
using test::Reply;

// One strategy's own fetch, answered with its own fixture, at `now` in `zone`.
template <class Strategy>
UsageSnapshot fetched(const ProviderDescriptor& descriptor, const char* zone, Date now, std::string_view fixture,
                      std::optional<std::string> secret, std::optional<std::string> secondary,
                      const std::function<void(FetchContext&)>& adjust = {}) {
    // The zone is pinned before the context is built and stays so through the fetch, then is
    // released on return. A caller that reads the snapshot by days has to pin the zone again.
    const TimeZone::ScopedOverride pinned(zone);
    auto http = std::make_shared<test::ScriptedHTTP>();
    FetchContext context = test::providerContext(descriptor, http, now, std::move(secret), std::move(secondary));
    // The adjustment comes after the context is filled, so it can replace what providerContext()
    // set, and before the fetch, which reads it.
    if (adjust) {
        adjust(context);
    }
    // One answer is queued, which suits the strategies fetched this way here. Those that ask
    // several times go through fetchedFor() with a list of answers.
    http->enqueue(Reply::json(test::providerFixture(fixture)));
    return Strategy().fetch(context);
}

// In New York this is 23:00 on 9 March, four hours behind UTC, so the local day and the UTC day
// differ. A surface that took its day from UTC would be on 10 March.
const Date wooNow = dateAt("2026-03-10T03:00:00Z");

// The store of the report fixture, over `days` days up to today.
UsageSnapshot wooCommerce(int64_t days) {
    return fetched<WooCommerceStrategy>(WooCommerceDescriptor::descriptor(), "America/New_York", wooNow,
                                        "WooCommerce/sales-report.json", "ck_key", "cs_secret",
                                        [days](FetchContext& c) {
                                            // The currency is given in lower case, and the rows
                                            // below still expect amounts with a € sign.
                                            c.overrides = {{"store", "shop.example.com"}, {"currency", "eur"}};
                                            c.allowedHosts = {"shop.example.com"};
                                            // The fixture is the same for any number of days, so
                                            // its total stays €1,101. Only the span said beside it
                                            // changes: "in 7 days" for 7 and "today" for 1.
                                            c.windowDays = days;
                                        });
}

// What a strategy whose figures come by day returns when the service sent no days: today 0 as the
// strategy fills it, the window's total, the series empty and so `reportsToday` left to the series.
UsageSnapshot withoutDays(ProviderID provider, UsageUnit unit, double window, int64_t days,
                          std::string_view currency = "USD") {
    UsageSnapshot snapshot;
    snapshot.providerID = provider;
    snapshot.unit = unit;
    // expectEverySurface() takes its present moment from this date, so the surfaces read the
    // snapshot as if it had just been fetched.
    snapshot.fetchedAt = wooNow;
    // The fourth argument is the window's total and the sixth its length in days, while {} is the
    // empty daily series. The 0 for today is only a filler here, and a surface that printed it
    // would claim a figure the service did not give.
    snapshot.spendSummary = SpendSummary(unit, 0, 0, window, 0, days, std::nullopt, "Volume", {}, "the service", false,
                                         false, false, std::nullopt, currency);
    return snapshot;
}

// A summary whose series ends today with `today`.
UsageSnapshot withToday(ProviderID provider, double today, double window) {
    UsageSnapshot snapshot = withoutDays(provider, UsageUnit::usd, window, 30);
    SpendSummary& summary = *snapshot.spendSummary;
    // Yesterday takes whatever today leaves of the window, so the series adds up to the total:
    // 1100 with 42.5 today puts 1057.5 on the day before.
    summary.daily = {DailySpend{wooNow.addingTimeInterval(-86400), window - today, 0, std::nullopt},
                     DailySpend{wooNow, today, 0, std::nullopt}};
    // The summary was built with an empty series, so adding days to it afterwards changes neither
    // today's value nor the flag. Both are set by hand to agree with the last day of the series.
    summary.todayValue = today;
    summary.reportsToday = true;
    snapshot.used = today;
    return snapshot;
}

AccountState stateOf(UsageSnapshot snapshot) {
    // The descriptor is looked up by the snapshot's provider, which must therefore be set before.
    // For a provider the manifest does not know, the state keeps its default descriptor.
    const ProviderDescriptor* descriptor = ProviderManifest::descriptor(snapshot.providerID);
    AccountState state;
    state.account.providerID = snapshot.providerID;
    state.account.label = "Shop";
    if (descriptor != nullptr) {
        state.descriptor = ProviderDescriptorSummary(*descriptor);
    }
    // The snapshot gets the id of the account made here, and has to get it before it is moved into
    // the state on the next line.
    snapshot.accountID = state.account.id;
    state.snapshot = std::move(snapshot);
    return state;
}

struct Row {
    const char* name;
    // A function and not a ready snapshot, so that the fetch runs only when its row is checked,
    // under the trace that names the row.
    std::function<UsageSnapshot()> snapshot;
    // The tray's short figure, the figure on its own, and the figure in words.
    std::string figure;
    // The three forms differ in how much they shorten. A total of 45.5 is "$46" in the tray,
    // "$45.50" as the amount and "$45.50 in 30 days" in words.
    std::string amount;
    std::string text;
    // The overview line's second line and trailing figure.
    std::string overviewLine;
    // This can differ from `amount`: when a revenue service reports today, the overview still
    // trails the window's total while the other surfaces show today's figure.
    std::string overviewFigure;
    // The zone the fetch ran in, which the surfaces read its days in too.
    const char* zone = "America/New_York";
};

void expectEverySurface(const Row& row) {
    SCOPED_TRACE(row.name);
    // The snapshot is made before the zone is pinned below, since a fetch pins and releases its
    // own. The state must outlive `summary`, which refers into it.
    const AccountState state = stateOf(row.snapshot());
    const TimeZone::ScopedOverride pinned(row.zone);
    const Date now = state.snapshot->fetchedAt;
    // The summary is read without a check, so a row whose snapshot has none cannot be used in
    // these tables.
    const SpendSummary& summary = *state.snapshot->spendSummary;
    // Default settings are used throughout, so the expected figures hold for the default tray
    // style only.
    DisplaySettings display;

    const StatusFigure figure =
        StatusItemPresentation::figure(state, display.statusItemStyle, now, Calendar::tallywick());
    EXPECT_EQ(figure.text, row.figure) << "tray figure";
    EXPECT_EQ(StatusItemPresentation::tooltip(state, now),
              "Shop (" + state.descriptor.displayName + ") \u2014 " + row.text)
        << "tooltip";
    EXPECT_EQ(StatusItemPresentation::trayLabel(state, figure.text), "Shop " + row.figure) << "item label";
    // The merged label takes the longer amount where the item label takes the short figure, "Shop
    // €1,101" against "Shop €1.1k" for the first row.
    EXPECT_EQ(StatusItemPresentation::trayLabel(state, StatusItemPresentation::mergedTitle(state, 1, display)),
              "Shop " + row.amount)
        << "merged label";
    EXPECT_EQ(AccountSettingsCardModel::usageText(state, now), row.text) << "Settings card";
    // The window's length comes from the summary and no interval is passed, so the card has only
    // the number of days to go by.
    EXPECT_EQ(AccountCardModel::make(state, false, false, summary.windowDays, std::nullopt, now, Calendar::tallywick())
                  .headline,
              row.amount)
        << "card headline";
    const detail::AccountSummaryRowModel line =
        detail::AccountSummaryRowModel::make(state, false, summary.windowDays, std::nullopt, now);
    EXPECT_EQ(line.subtitle, row.overviewLine) << "overview line";
    EXPECT_EQ(line.headline, row.overviewFigure) << "overview figure";
}

// Every provider whose service can leave today unreported: the stores' reports and the monthly
// costs never give days, the daily series can come back empty. None says "today" or shows a 0 the
// service never gave.
TEST(SummaryReading, aSummaryWithoutTodayShowsItsWindow) {
    // The strings follow the order of the fields: tray figure, amount, words, overview line,
    // overview figure. The amounts here show cents below 100 and none from 160 up, so 88 gives
    // "$88.00" and 420 gives "$420". The tray rounds to whole units, 3.25 to "$3", and shortens
    // thousands, 3400 requests to "3k". For revenue services the overview line names the revenue
    // and the span, or the orders where the report counts them; for the others it repeats the
    // words.
    const std::vector<Row> rows = {
        {"WooCommerce's report", [] { return wooCommerce(7); }, "€1.1k", "€1,101", "€1,101 in 7 days",
         "8 orders · 7 days", "€1,101"},
        {"Lemon Squeezy's stores",
         [] {
             // This fetch runs in UTC while the surfaces read it in the row's default zone. At
             // 10:00 UTC it is 06:00 in New York, the same date, so both agree on which day is
             // today.
             return fetched<LemonSqueezyStrategy>(LemonSqueezyDescriptor::descriptor(), "UTC",
                                                  dateAt("2026-09-17T10:00:00Z"), "LemonSqueezy/stores.json",
                                                  "eyJ0eXAi.key", std::nullopt);
         },
         "$1.3k", "$1,280", "$1,280 in 30 days", "revenue · 30 days", "$1,280"},
        {"Datadog's month so far",
         [] {
             return fetched<DatadogStrategy>(DatadogDescriptor::descriptor(), "UTC", dateAt("2026-09-18T10:00:00Z"),
                                             "Datadog/estimated_cost.json", "dd-api", "dd-app");
         },
         "$160", "$160", "$160 in 30 days", "$160 in 30 days", "$160"},
        {"Scaleway's open period",
         [] {
             return fetched<ScalewayStrategy>(ScalewayDescriptor::descriptor(), "UTC", dateAt("2026-09-18T09:30:00Z"),
                                              "Scaleway/consumptions.json", "scw-secret",
                                              "11111111-2222-3333-4444-555555555555");
         },
         "€17", "€17.00", "€17.00 in 30 days", "€17.00 in 30 days", "€17.00"},
        {"Elastic Email's statistics",
         [] {
             // The row ends with its own zone, so the surfaces also read this answer in Berlin
             // time, where it is 14:05.
             return fetched<ElasticEmailStrategy>(ElasticEmailDescriptor::descriptor(), "Europe/Berlin",
                                                  dateAt("2026-09-18T14:05:00+02:00"), "ElasticEmail/statistics.json",
                                                  "ee-secret", std::nullopt);
         },
         "1k", "1.2k req", "1.2k req in 30 days", "1.2k req in 30 days", "1.2k req", "Europe/Berlin"},
        {"Gumroad without days", [] { return withoutDays(ProviderID::gumroad, UsageUnit::usd, 420, 30); }, "$420",
         "$420", "$420 in 30 days", "revenue · 30 days", "$420"},
        {"Paddle without days", [] { return withoutDays(ProviderID::paddle, UsageUnit::usd, 2500, 30, "GBP"); },
         "£2.5k", "£2,500", "£2,500 in 30 days", "revenue · 30 days", "£2,500"},
        {"Polar without days", [] { return withoutDays(ProviderID::polar, UsageUnit::usd, 88, 30); }, "$88", "$88.00",
         "$88.00 in 30 days", "revenue · 30 days", "$88.00"},
        {"Dodo Payments without days", [] { return withoutDays(ProviderID::dodoPayments, UsageUnit::usd, 64, 7); },
         "$64", "$64.00", "$64.00 in 7 days", "revenue · 7 days", "$64.00"},
        {"Postmark without days", [] { return withoutDays(ProviderID::postmark, UsageUnit::requests, 3400, 30); }, "3k",
         "3.4k req", "3.4k req in 30 days", "3.4k req in 30 days", "3.4k req"},
        {"RunPod without days", [] { return withoutDays(ProviderID::runpod, UsageUnit::usd, 45.5, 30); }, "$46",
         "$45.50", "$45.50 in 30 days", "$45.50 in 30 days", "$45.50"},
        {"Algolia without days", [] { return withoutDays(ProviderID::algolia, UsageUnit::requests, 900, 7); }, "900",
         "900 req", "900 req in 7 days", "900 req in 7 days", "900 req"},
        {"Upstash without days", [] { return withoutDays(ProviderID::upstash, UsageUnit::usd, 3.25, 30); }, "$3",
         "$3.25", "$3.25 in 30 days", "$3.25 in 30 days", "$3.25"},
        {"Render without days", [] { return withoutDays(ProviderID::render, UsageUnit::requests, 12, 30); }, "12",
         "12 req", "12 req in 30 days", "12 req in 30 days", "12 req"},
        {"Magnific's analytics without days",
         [] { return withoutDays(ProviderID::magnific, UsageUnit::credits, 4200, 30); }, "4k", "4.2k cr",
         "4.2k cr in 30 days", "4.2k cr in 30 days", "4.2k cr"},
        {"Shopify with unreadable days", [] { return withoutDays(ProviderID::shopify, UsageUnit::usd, 990, 30); },
         "$990", "$990", "$990 in 30 days", "revenue · 30 days", "$990"},
        {"Sentry without days", [] { return withoutDays(ProviderID::sentry, UsageUnit::requests, 75, 14); }, "75",
         "75 req", "75 req in 14 days", "75 req in 14 days", "75 req"},
    };
    for (const Row& row : rows) {
        expectEverySurface(row);
    }
}

// A service that reports today keeps today's figure everywhere, a reported 0 included; a report
// without days fetched for today alone is today's.
TEST(SummaryReading, aSummaryThatReportsTodayKeepsTodaysValue) {
    // In the first row the tray rounds 42.5 up to "$43" and the overview keeps the window's
    // $1,100. In the second a reported 0 must not give way to the window's 80. In the third the
    // service sent no days, but the window is today alone, so its total of €1,101 is today's
    // figure.
    const std::vector<Row> rows = {
        {"Gumroad's takings today", [] { return withToday(ProviderID::gumroad, 42.5, 1100); }, "$43", "$42.50",
         "$42.50 today", "revenue · 30 days", "$1,100"},
        {"a quiet day at RunPod", [] { return withToday(ProviderID::runpod, 0, 80); }, "$0", "$0", "$0 today",
         "$0 today", "$0"},
        {"WooCommerce's report of today alone", [] { return wooCommerce(1); }, "€1.1k", "€1,101", "€1,101 today",
         "8 orders · 1 day", "€1,101"},
    };
    for (const Row& row : rows) {
        expectEverySurface(row);
    }
}

// One strategy that reads the spend window, with its own recorded answers in the order it asks.
struct WindowFetch {
    const char* name;
    // The descriptor is reached through a function that returns a reference, which lets the table
    // name it without copying it into the row.
    std::function<const ProviderDescriptor&()> descriptor;
    std::function<UsageSnapshot(const FetchContext&)> fetch;
    const char* zone;
    // The moment is read in `zone`, so the two belong together: changing one can move the row to
    // another local day and so shift all three windows.
    Date now;
    std::optional<std::string> secret;
    std::optional<std::string> secondary;
    // The answers are handed out in the order listed, so the list must follow the order of the
    // strategy's requests. A strategy that starts asking in another order would parse the wrong
    // body.
    std::vector<std::string> fixtures;
    // Empty by default, and tested before the call, since calling an empty std::function throws.
    std::function<void(FetchContext&)> adjust = {};
};

template <class Strategy> std::function<UsageSnapshot(const FetchContext&)> by() {
    // A new strategy is made for each call, so nothing it keeps in itself carries over from one
    // window to the next. Wrapping it this way also lets strategies of different types stand in
    // one table.
    return [](const FetchContext& context) { return Strategy().fetch(context); };
}

// The strategy's fetch for `window`, answered by its fixtures, as an account's state.
AccountState fetchedFor(const WindowFetch& row, const SpendWindow& window, const Calendar& calendar) {
    // Each fetch has its own script, so answers left unread by one window cannot reach the next.
    auto http = std::make_shared<test::ScriptedHTTP>();
    FetchContext context = test::providerContext(row.descriptor(), http, row.now, row.secret, row.secondary);
    if (row.adjust) {
        row.adjust(context);
    }
    // The window is set after the row's adjustment, so a row cannot change it by accident. Length
    // and interval come from the same moment and calendar and so describe the same days.
    context.windowDays = window.days(row.now, calendar);
    context.windowInterval = window.interval(row.now, calendar);
    // The recorded answers are the same for the three windows. What differs is only what the
    // strategy makes of them for the days it was asked about.
    for (const std::string& fixture : row.fixtures) {
        http->enqueue(Reply::json(test::providerFixture(fixture)));
    }
    return stateOf(row.fetch(context));
}

bool saysToday(const std::string& text) {
    // Case is ignored so that a title such as "Today" counts as well as "today" within a sentence.
    // An empty text does not count, which suits a surface that shows no line.
    return Text::localizedCaseInsensitiveContains(text, "today");
}

// Every strategy that reads the spend window, a report without days and a daily series alike,
// fetched for today, for yesterday and for a range of past days: no surface calls a window
// without today "today" (the tray's figure, tooltip and label, the Settings card, the card's
// headline and line, the overview line, the widget's today line), and today's window keeps the
// figure the service gave for today.
TEST(SummaryReading, aWindowWithoutTodayIsNeverCalledToday) {
    // Several moments lie right after a clock change, so the window for yesterday is not 24 hours
    // long. For WooCommerce the local day is 9 March and yesterday has 23 hours in New York; for
    // Square it is 2 November and yesterday has 25; for Polar the 23-hour day is 29 March in
    // London. A strategy that stepped back by 86400 seconds could land on the wrong day there.
    const std::vector<WindowFetch> rows = {
        {"WooCommerce's sales report",
         []() -> const ProviderDescriptor& { return WooCommerceDescriptor::descriptor(); },
         by<WooCommerceStrategy>(),
         "America/New_York",
         wooNow,
         "ck_key",
         "cs_secret",
         {"WooCommerce/sales-report.json"},
         [](FetchContext& c) {
             c.overrides = {{"store", "shop.example.com"}, {"currency", "eur"}};
             // The host must be the same as the store named in the overrides, as the context
             // carries the hosts it allows separately.
             c.allowedHosts = {"shop.example.com"};
         }},
        {"Stripe's balance series",
         []() -> const ProviderDescriptor& { return StripeDescriptor::descriptor(); },
         by<StripeStrategy>(),
         "Europe/London",
         dateAt("2026-04-10T15:30:00+01:00"),
         "rk_live_secret",
         std::nullopt,
         {"Stripe/balance_transactions.json", "Stripe/events.json", "Stripe/subscriptions.json"}},
        {"Gumroad's sales summary",
         []() -> const ProviderDescriptor& { return GumroadDescriptor::descriptor(); },
         by<GumroadStrategy>(),
         "America/New_York",
         dateAt("2026-03-10T03:00:00Z"),
         "gum-token",
         std::nullopt,
         {"Gumroad/sales-summary.json"}},
        {"Square's payments",
         []() -> const ProviderDescriptor& { return SquareDescriptor::descriptor(); },
         by<SquareStrategy>(),
         "America/New_York",
         dateAt("2026-11-02T10:00:00-05:00"),
         "EAAAl0ngT0ken",
         std::nullopt,
         {"Square/payments_page1.json", "Square/payments_page2.json"}},
        {"Paddle's transactions",
         []() -> const ProviderDescriptor& { return PaddleDescriptor::descriptor(); },
         by<PaddleStrategy>(),
         "America/New_York",
         dateAt("2026-03-10T11:00:00-04:00"),
         "pdl_live_apikey_01",
         std::nullopt,
         {"Paddle/transactions_page1.json", "Paddle/transactions_page2.json"}},
        {"Whop's payments",
         []() -> const ProviderDescriptor& { return WhopDescriptor::descriptor(); },
         by<WhopStrategy>(),
         "Europe/London",
         dateAt("2026-10-26T12:00:00Z"),
         "apik_whop_key",
         std::nullopt,
         {"Whop/payments_page1.json", "Whop/payments_page2.json"}},
        {"Polar's metrics",
         []() -> const ProviderDescriptor& { return PolarDescriptor::descriptor(); },
         by<PolarStrategy>(),
         "Europe/London",
         dateAt("2026-03-30T12:00:00+01:00"),
         "polar_oat_token",
         std::nullopt,
         {"Polar/metrics.json"}},
        {"RevenueCat's proceeds, today read on its own",
         []() -> const ProviderDescriptor& { return RevenueCatDescriptor::descriptor(); },
         by<RevenueCatStrategy>(),
         "America/New_York",
         dateAt("2026-03-10T03:00:00Z"),
         "sk_live_key",
         std::nullopt,
         {"RevenueCat/projects.json", "RevenueCat/revenue-window.json", "RevenueCat/revenue-today.json",
          "RevenueCat/overview.json"}},
        {"Postmark's sent counts",
         []() -> const ProviderDescriptor& { return PostmarkDescriptor::descriptor(); },
         by<PostmarkStrategy>(),
         "UTC",
         dateAt("2026-09-18T12:00:00Z"),
         "server-token",
         std::nullopt,
         {"Postmark/sends.json"}},
        {"SendGrid's stats",
         []() -> const ProviderDescriptor& { return SendGridDescriptor::descriptor(); },
         by<SendGridStrategy>(),
         "UTC",
         dateAt("2026-09-18T12:00:00Z"),
         "SG.secret",
         std::nullopt,
         {"SendGrid/stats.json"}},
        {"Algolia's usage series",
         []() -> const ProviderDescriptor& { return AlgoliaDescriptor::descriptor(); },
         by<AlgoliaStrategy>(),
         "UTC",
         dateAt("2026-09-18T12:00:00Z"),
         "algolia-key",
         "APPID12345",
         {"Algolia/usage.json"}},
        {"Render's bandwidth",
         []() -> const ProviderDescriptor& { return RenderDescriptor::descriptor(); },
         by<RenderStrategy>(),
         "Europe/London",
         dateAt("2026-03-30T12:00:00+01:00"),
         "rnd_secret",
         std::nullopt,
         {"Render/services.json", "Render/bandwidth.json"}},
        {"RunPod's billing, always thirty days",
         []() -> const ProviderDescriptor& { return RunPodDescriptor::descriptor(); },
         by<RunPodStrategy>(),
         "Europe/London",
         dateAt("2026-04-10T15:00:00+01:00"),
         "rp_key",
         std::nullopt,
         {"RunPod/pods.json", "RunPod/endpoints.json", "RunPod/networkvolumes.json"}},
        {"ClickHouse Cloud's usage cost",
         []() -> const ProviderDescriptor& { return ClickHouseCloudDescriptor::descriptor(); },
         by<ClickHouseCloudStrategy>(),
         "Europe/London",
         dateAt("2026-03-30T12:00:00+01:00"),
         "key-id",
         "key-secret",
         {"ClickHouseCloud/organizations.json", "ClickHouseCloud/usageCost.json"}},
        {"Upstash's database stats",
         []() -> const ProviderDescriptor& { return UpstashDescriptor::descriptor(); },
         by<UpstashStrategy>(),
         "Europe/London",
         dateAt("2026-03-30T12:00:00+01:00"),
         "up_key",
         "ops@example.com",
         {"Upstash/databases.json", "Upstash/stats-db-1.json", "Upstash/stats-db-2.json", "Upstash/stats-db-3.json"}},
        {"Plausible's visitors",
         []() -> const ProviderDescriptor& { return PlausibleDescriptor::descriptor(); },
         by<PlausibleStrategy>(),
         "UTC",
         dateAt("2026-09-28T10:00:00Z"),
         "stats-key",
         "example.com/blog",
         {"Plausible/query.json"}},
        {"Umami's page views, always thirty days",
         []() -> const ProviderDescriptor& { return UmamiDescriptor::descriptor(); },
         by<UmamiStrategy>(),
         "Europe/Berlin",
         dateAt("2026-09-28T10:00:00.789Z"),
         "api_umamikey",
         "4f8e2c1a-7b3d-4e5f-9a6b-1c2d3e4f5a6b",
         {"Umami/pageviews.json", "Umami/stats.json"}},
        {"Shopify's sales report",
         []() -> const ProviderDescriptor& { return ShopifyDescriptor::descriptor(); },
         by<ShopifyStrategy>(),
         "America/New_York",
         dateAt("2026-03-10T03:00:00Z"),
         "shpat_token",
         std::nullopt,
         {"Shopify/sales-report.json", "Shopify/orders.json"},
         [](FetchContext& c) {
             // The shop is given here as a full address with its scheme, while the allowed hosts
             // below are bare names.
             c.overrides = {{"shop", "https://myshop.myshopify.com"}};
             c.allowedHosts = {"myshopify.com", "myshop.myshopify.com"};
         }},
        {"Sentry's event counts",
         []() -> const ProviderDescriptor& { return SentryDescriptor::descriptor(); },
         by<SentryStrategy>(),
         "UTC",
         dateAt("2026-03-10T12:00:00Z"),
         "sntrys_tok",
         std::nullopt,
         {"Sentry/organizations.json", "Sentry/stats.json"}},
        {"Elastic Email's statistics, a report without days",
         []() -> const ProviderDescriptor& { return ElasticEmailDescriptor::descriptor(); },
         by<ElasticEmailStrategy>(),
         "Europe/Berlin",
         dateAt("2026-09-18T14:05:00+02:00"),
         "ee-secret",
         std::nullopt,
         {"ElasticEmail/statistics.json"}},
    };
    for (const WindowFetch& row : rows) {
        SCOPED_TRACE(row.name);
        // The pin comes before the calendar and the day starts are worked out, and lasts until the
        // row is done, so the fetch and the surfaces share one zone.
        const TimeZone::ScopedOverride pinned(row.zone);
        const Calendar calendar = Calendar::tallywick();
        const Date today = calendar.startOfDay(row.now).value_or(row.now);
        // Past days are counted by the calendar and not in seconds, so a day of 23 or 25 hours
        // still leads to the start of the right day.
        const auto daysAgo = [&](int n) { return *calendar.dateByAdding(Calendar::Component::day, -n, today); };
        struct Window {
            const char* name;
            SpendWindow window;
        };
        // Today's window is the counterpart to the two that must not be called today. For a row
        // whose day is 10 April, yesterday is 9 April and the fixed range runs from 5 to 7 April,
        // so it touches neither yesterday nor today.
        const std::vector<Window> windows = {
            {"today", SpendWindow::today()},
            {"yesterday", SpendWindow::yesterday(row.now, calendar)},
            {"three past days", SpendWindow::fixed(daysAgo(5), daysAgo(3))},
        };
        for (const Window& w : windows) {
            SCOPED_TRACE(w.name);
            const AccountState state = fetchedFor(row, w.window, calendar);
            // An assertion, because the code below reads both without checking. A fetch that gave
            // no summary ends the whole test here, with the traces naming the row and the window.
            ASSERT_TRUE(state.snapshot && state.snapshot->spendSummary);
            const SpendSummary& summary = *state.snapshot->spendSummary;
            // Worked out as in fetchedFor(), so the surfaces are told of the very window the
            // strategy was asked for.
            const int64_t days = w.window.days(row.now, calendar);
            const DateInterval interval = w.window.interval(row.now, calendar);
            DisplaySettings display;
            const std::string figure =
                StatusItemPresentation::figure(state, display.statusItemStyle, row.now, calendar).text;
            const AccountCardModel card =
                AccountCardModel::make(state, false, false, days, interval, row.now, calendar);
            const detail::AccountSummaryRowModel line =
                detail::AccountSummaryRowModel::make(state, false, days, interval, row.now);
            const WidgetSnapshot widget({state}, w.window.shortTitle(row.now, calendar), days, interval, 1e9, row.now);
            // The texts are gathered with the name of their surface, so a failure says which one
            // spoke of today. The list is checked only for the windows without today; the other
            // window compares exact figures below.
            const std::vector<std::pair<const char*, std::string>> texts = {
                {"tray figure", figure},
                {"tooltip", StatusItemPresentation::tooltip(state, row.now)},
                {"item label", StatusItemPresentation::trayLabel(state, figure)},
                {"Settings card", AccountSettingsCardModel::usageText(state, row.now)},
                {"card headline", card.headline},
                {"card line", card.detailLine},
                {"overview line", line.subtitle},
                {"widget", WidgetRules::todayLine(widget.accounts.at(0), 7, WidgetFamily::medium).value_or("")},
            };
            // The window itself decides which rule applies, not the summary's flag, as that flag
            // is one of the things under test.
            if (!w.window.includesToday(row.now, calendar)) {
                // The flag is checked apart from the words, since a summary could claim today
                // while the texts happen not to mention it.
                EXPECT_FALSE(summary.reportsToday);
                for (const auto& [surface, text] : texts) {
                    EXPECT_FALSE(saysToday(text)) << surface << ": " << text;
                }
                // The checks after this hold only for a window that includes today.
                continue;
            }
            // Today's window: today's figure, called today's, wherever a single figure shows.
            EXPECT_TRUE(summary.reportsToday);
            // The expected figure is formatted from the summary's own value, so the table needs no
            // amounts. What is checked is that the surfaces pick today's value and say so: 42.5
            // dollars must read "$42.50 today" in the card and the tooltip.
            const std::string todays = Formatting::money(summary.todayValue, summary);
            EXPECT_EQ(AccountSettingsCardModel::usageText(state, row.now), todays + " today");
            EXPECT_EQ(StatusItemPresentation::tooltipDetail(state, row.now), todays + " today");
            // The headline is the bare amount without the word. The tray figure is left out of
            // these comparisons because it is shortened and would not equal this amount.
            EXPECT_EQ(card.headline, todays);
        }
    }
}

} // namespace
} // namespace tw
