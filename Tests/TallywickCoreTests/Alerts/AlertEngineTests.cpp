// The alert rules: the cycle a snapshot belongs to, one used threshold per evaluation and the
// silence of thresholds below an announced one, the waste window, the 24-hour revenue window and
// its texts, domain bands across midnight and daylight-saving changes, and the order of a result.
#include "Alerts/AlertEngine.hpp"

#include "Foundation/TimeZone.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;

// Feeds AlertEngine hand-built accounts, snapshots, projections, settings and ledgers, and
// compares the alerts that come back, mostly by key. The helpers build on each other: pool makes
// the bare snapshot, feed wraps a list of events in a summary, and revenueSnapshot joins the two.
// What was announced before is put into an AlertLedger with markFired, under the account and the
// cycle the engine will look up. The time is passed in on each evaluation, and tests whose results
// depend on domain days also pin the time zone.
const UUID accountID = *UUID::fromString("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
// Noon UTC, so offsets in whole days give expected keys that end in T12:00:00Z.
const Date now = dateAt("2026-03-10T12:00:00Z");
// Seconds in a day, as a double so that fractions work: 3.5 * day is 302400 seconds.
constexpr double day = 86400;

// The id must equal accountID, because the ledger entries in these tests are recorded under it.
AccountConfig account(std::string label = "Work") {
    AccountConfig config;
    config.id = accountID;
    config.label = std::move(label);
    return config;
}

// No remainder is set here, so a text about what is left has to come from limit and used unless a
// test fills in `remaining`.
UsageSnapshot pool(double used, std::optional<double> limit, std::optional<Date> resetsAt = std::nullopt,
                   UsageUnit unit = UsageUnit::credits) {
    UsageSnapshot snapshot;
    snapshot.accountID = accountID;
    snapshot.used = used;
    snapshot.limit = limit;
    snapshot.unit = unit;
    snapshot.resetsAt = resetsAt;
    snapshot.fetchedAt = now;
    return snapshot;
}

// An empty list still makes a feed: the cycle test expects "revenue" for one. The amounts are zero
// and the window is 30 days, so the events are all that varies.
SpendSummary feed(std::vector<RecentActivity> recent) {
    return SpendSummary(UsageUnit::usd, 0, 0, 0, 0, 30, std::nullopt, "", {}, "feed", false, false, false, false, "USD",
                        std::nullopt, std::move(recent));
}

// Without a limit there is no percentage, so used thresholds stay out of the revenue results.
UsageSnapshot revenueSnapshot(std::vector<RecentActivity> recent) {
    return pool(0, std::nullopt).withSpendSummary(feed(std::move(recent)));
}

// The title is built from the id, which lets a test work out the expected title from an alert's
// key. The default kind, paymentFailed, is announced under default settings, while a plain payment
// is not.
RecentActivity event(std::string id, Date at, RecentActivity::Kind kind = RecentActivity::Kind::paymentFailed,
                     double amount = 0, std::optional<double> mrrDelta = std::nullopt, std::string detail = "Card",
                     std::string_view currency = "USD") {
    return RecentActivity(id, "Title " + id, std::move(detail), amount, currency, at, kind, mrrDelta);
}

// Order and repeats are kept, so comparing the result checks both.
std::vector<std::string> keys(const std::vector<PendingAlert>& alerts) {
    std::vector<std::string> result;
    for (const PendingAlert& alert : alerts) {
        result.push_back(alert.key);
    }
    return result;
}

TEST(AlertEngine, cycleIdentityOfASnapshot) {
    // 02:30:15.75 at +02:00 is 00:30:15.75 in UTC. The expected 00:30:15Z shows that the fraction
    // is cut off, since rounding would give 16 seconds.
    const Date reset = dateAt("2026-04-01T02:30:15.75+02:00");
    struct Row {
        const char* name;
        UsageSnapshot snapshot;
        std::string cycle;
    };
    // This snapshot has a limit, a reset, a feed and a domain list at once, so it shows that the
    // list wins over the rest even when empty.
    UsageSnapshot registrar = pool(0, 100, reset).withSpendSummary(feed({}));
    registrar.domains = std::vector<DomainRecord>{};
    // Together the rows fix the order of the choice: a domain list first, then a reset time, then
    // a feed without a limit above zero, and "prepaid" for what remains. Changing a cycle name
    // would detach ledger entries already stored under it.
    const std::vector<Row> table = {
        {"a domain list, even empty and with a reset", registrar, "domains"},
        {"a feed without reset or limit", revenueSnapshot({}), "revenue"},
        {"a feed with a zero limit", pool(0, 0).withSpendSummary(feed({})), "revenue"},
        {"a feed with a limit is a prepaid pool", pool(0, 50).withSpendSummary(feed({})), "prepaid"},
        {"a summary without a feed",
         pool(0, std::nullopt)
             .withSpendSummary(SpendSummary(UsageUnit::usd, 0, 0, 0, 0, 30, std::nullopt, "", {}, "", false, false,
                                            false, false, "USD")),
         "prepaid"},
        {"a balance without reset", pool(10, 100), "prepaid"},
        // UTC, whole seconds: each reset time opens its own cycle.
        {"a pool with a reset", pool(10, 100, reset), "2026-04-01T00:30:15Z"},
        {"a feed with a reset", pool(0, std::nullopt, reset).withSpendSummary(feed({})), "2026-04-01T00:30:15Z"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AlertEngine::cycleIdentity(row.snapshot), row.cycle);
    }
}

TEST(AlertEngine, alertsOffGloballyOrForTheAccountSilenceEveryRule) {
    const TimeZone::ScopedOverride zone("Europe/London");
    // Both a used threshold (97 of 100) and a domain expiring today would alert here, so a switch
    // has more than one rule to silence.
    UsageSnapshot snapshot = pool(97, 100, now.addingTimeInterval(day));
    snapshot.domains = std::vector<DomainRecord>{DomainRecord("shop.dev", now, false)};
    AlertSettings settings;
    // Proves that the snapshot does alert with the switches on; without this the empty results
    // below would show nothing.
    ASSERT_FALSE(AlertEngine::evaluate(account(), snapshot, Projection(), settings, {}, now).empty());

    AlertSettings off = settings;
    off.enabled = false;
    EXPECT_TRUE(AlertEngine::evaluate(account(), snapshot, Projection(), off, {}, now).empty());
    // Here the global settings are still enabled, so the account's own switch is tested alone.
    AccountConfig muted = account();
    muted.alertsEnabled = false;
    EXPECT_TRUE(AlertEngine::evaluate(muted, snapshot, Projection(), settings, {}, now).empty());
}

TEST(AlertEngine, announcesOnlyTheHighestCrossedThresholdOncePerCycle) {
    const Date reset = now.addingTimeInterval(5 * day);
    // This is `reset` written out: five days after noon on 10 March. It must match the engine's
    // cycle text exactly, or the entries in `fired` would be looked up under another cycle.
    const std::string cycle = "2026-03-15T12:00:00Z";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* name;
        std::vector<double> thresholds;
        double used;
        std::optional<double> limit;
        std::vector<std::string> fired; // in the snapshot's cycle
        std::vector<std::string> keys;
        std::string title;
    };
    // With 95 already announced, a reading of 85 crosses only 80, which lies below it and stays
    // silent. With 80 announced, 96 still announces 95. The percentage in the title is cut, not
    // rounded, so 99.9 shows 99, and it stops at 100 for a reading of 150. Thresholds 80 and 80.5
    // both give the key "used-80", so at 90 that key appears twice.
    const std::vector<Row> table = {
        {"below every threshold", {80, 95}, 70, 100, {}, {}, ""},
        {"a jump past both announces the higher", {80, 95}, 97, 100, {}, {"used-95"}, "Work is 97% used"},
        {"announced once per cycle", {80, 95}, 97, 100, {"used-95"}, {}, ""},
        {"a lower threshold passed over stays silent", {80, 95}, 85, 100, {"used-95"}, {}, ""},
        {"the lower one alone", {80, 95}, 85, 100, {}, {"used-80"}, "Work is 85% used"},
        {"the higher after the lower", {80, 95}, 96, 100, {"used-80"}, {"used-95"}, "Work is 96% used"},
        {"exactly at the threshold", {80, 95}, 80, 100, {}, {"used-80"}, "Work is 80% used"},
        {"thresholds in any order", {95, 80}, 99.9, 100, {}, {"used-95"}, "Work is 99% used"},
        {"usage above the limit shows 100", {80, 95}, 150, 100, {}, {"used-95"}, "Work is 100% used"},
        {"a zero limit", {80, 95}, 5, 0, {}, {}, ""},
        {"no limit", {80, 95}, 5, std::nullopt, {}, {}, ""},
        {"thresholds sharing a whole part share a key",
         {80, 80.5, 95},
         90,
         100,
         {},
         {"used-80", "used-80"},
         "Work is 90% used"},
        {"unusable thresholds are ignored", {nan, 1e300, -1e300, 50}, 60, 100, {}, {"used-50"}, "Work is 60% used"},
        {"a NaN reading crosses nothing above 0", {80}, nan, 100, {}, {}, ""},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        AlertSettings settings;
        settings.usedThresholds = row.thresholds;
        AlertLedger ledger;
        for (const std::string& key : row.fired) {
            // Each row has its own ledger, so nothing announced in one row can silence another.
            ledger.markFired(accountID, cycle, key);
        }
        const auto alerts =
            AlertEngine::evaluate(account(), pool(row.used, row.limit, reset), Projection(), settings, ledger, now);
        EXPECT_EQ(keys(alerts), row.keys);
        // Silent rows skip this loop, which is why their title is empty. Where two alerts share a
        // key, both must carry the same title.
        for (const PendingAlert& alert : alerts) {
            EXPECT_EQ(alert.kind, AlertKind::usedThreshold);
            EXPECT_EQ(alert.title, row.title);
            EXPECT_EQ(alert.accountID, accountID);
        }
    }
}

// The empty braces are default settings, under which a reading of 97 announces "used-95".
TEST(AlertEngine, thresholdsFireAgainAfterTheResetMovesTheCycle) {
    AlertLedger ledger;
    const UsageSnapshot march = pool(97, 100, dateAt("2026-03-15T00:00:00Z"));
    ledger.markFired(accountID, AlertEngine::cycleIdentity(march), "used-95");
    EXPECT_TRUE(AlertEngine::evaluate(account(), march, Projection(), {}, ledger, now).empty());

    // The March entry is still in the ledger, but the new reset time gives another cycle text, so
    // the same key counts as new.
    const UsageSnapshot april = pool(97, 100, dateAt("2026-04-15T00:00:00Z"));
    EXPECT_EQ(keys(AlertEngine::evaluate(account(), april, Projection(), {}, ledger, now)),
              std::vector<std::string>{"used-95"});

    // A balance without a reset keeps the cycle "prepaid" for good.
    ledger.markFired(accountID, "prepaid", "used-95");
    // With no reset time there is nothing to move the cycle, so the entry goes on silencing this
    // threshold.
    EXPECT_TRUE(AlertEngine::evaluate(account(), pool(97, 100), Projection(), {}, ledger, now).empty());
}

TEST(AlertEngine, usedBodyNamesWhatIsLeftTheEmptyTimeAndTheReset) {
    struct Row {
        const char* name;
        UsageSnapshot snapshot;
        Projection projection;
        std::string body;
    };
    // Five days and 3600 seconds give "5d 1h" in the text.
    UsageSnapshot reported = pool(90, 100, now.addingTimeInterval(5 * day + 3600), UsageUnit::usd);
    // Limit minus used would be 10, so the expected $12.50 can only come from this field.
    reported.remaining = 12.5;
    // The parts stand in a fixed order, left, empty, reset, and a part without a value is left out
    // with its separator. For 150 used of 100 the difference is -50, which is shown as 0. A
    // projection of waste adds no "empty in" part, because the pool does not run out.
    const std::vector<Row> table = {
        {"left from limit and used", pool(97, 100), Projection(), "3 cr left"},
        {"the reported remainder wins", reported, Projection::idle(), "$12.50 left \u00B7 resets in 5d 1h"},
        {"overdrawn shows nothing left", pool(150, 100), Projection(), "0 cr left"},
        {"runs out before the reset", pool(97, 100, now.addingTimeInterval(5 * day)),
         Projection::exhaustsBeforeReset(now.addingTimeInterval(2 * day + 3 * 3600), 1.5),
         "3 cr left \u00B7 empty in 2d 3h \u00B7 resets in 5d"},
        {"a prepaid pool running empty", pool(97, 100), Projection::emptyAt(now.addingTimeInterval(4 * 3600), 9),
         "3 cr left \u00B7 empty in 4h"},
        {"waste is not an empty time", pool(97, 100, now.addingTimeInterval(7200)), Projection::unusedAtReset(3, 3, 1),
         "3 cr left \u00B7 resets in 2h"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AlertEngine::usedBody(row.snapshot, row.projection, now), row.body);
    }
    // The threshold alert carries the same body.
    const auto alerts = AlertEngine::evaluate(account(), table[3].snapshot, table[3].projection, {}, {}, now);
    // The alert comes from the fourth row, picked by index, so a row inserted before it would
    // change what is checked. The assertion stops the test before alerts[0] is read from an empty
    // list.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].body, table[3].body);
}

TEST(AlertEngine, wasteFiresWithinTheLeadDaysBeforeTheReset) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* name;
        // Seconds from now to the reset, negative for a past one; no value means a snapshot
        // without a reset.
        std::optional<double> secondsToReset;
        Projection projection;
        bool fired;
        bool alerts;
    };
    // The first two numbers are the amount and the percent left unused: the texts at the end of
    // this test show them as "400 cr" and "40%".
    const Projection forty = Projection::unusedAtReset(400, 40, 10);
    // These rows use default settings, and both ends of the window count: a reset right now and
    // one exactly three days ahead alert, one second past or 3.5 days ahead does not. The waste
    // threshold is inclusive as well, so 25 percent alerts and 24.9 does not. NaN and 1e300 must
    // be turned down without an alert.
    const std::vector<Row> table = {
        {"reset exactly now", 0, forty, false, true},
        {"reset a second ago", -1, forty, false, false},
        {"exactly the lead days ahead", 3 * day, forty, false, true},
        {"half a day beyond the lead", 3.5 * day, forty, false, false},
        {"already announced this cycle", day, forty, true, false},
        {"no reset time", std::nullopt, forty, false, false},
        {"at the waste threshold", day, Projection::unusedAtReset(250, 25, 10), false, true},
        {"just below the waste threshold", day, Projection::unusedAtReset(249, 24.9, 10), false, false},
        {"a percent that is not a number", day, Projection::unusedAtReset(1, nan, 10), false, false},
        {"a percent beyond any whole number", day, Projection::unusedAtReset(1, 1e300, 10), false, false},
        {"running out is not waste", day, Projection::exhaustsBeforeReset(now, 10), false, false},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        std::optional<Date> reset;
        if (row.secondsToReset) {
            reset = now.addingTimeInterval(*row.secondsToReset);
        }
        // 600 of 1000 is 60 percent, too low for a default used threshold, so "waste" is the only
        // key that can appear.
        const UsageSnapshot snapshot = pool(600, 1000, reset);
        AlertLedger ledger;
        if (row.fired) {
            // The cycle is computed from the snapshot because each row has its own reset time.
            ledger.markFired(accountID, AlertEngine::cycleIdentity(snapshot), "waste");
        }
        const auto alerts = AlertEngine::evaluate(account(), snapshot, row.projection, {}, ledger, now);
        EXPECT_EQ(keys(alerts), row.alerts ? std::vector<std::string>{"waste"} : std::vector<std::string>{});
    }

    const auto alerts =
        AlertEngine::evaluate(account(), pool(600, 1000, now.addingTimeInterval(2 * day)), forty, {}, {}, now);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].kind, AlertKind::projectedWaste);
    EXPECT_EQ(alerts[0].title, "Work will waste 40% of its pool");
    EXPECT_EQ(alerts[0].body, "About 400 cr look set to expire in 2d. Move work onto this account.");
}

TEST(AlertEngine, revenueAlertsCoverTheLastDayOfChosenEventsOldestFirst) {
    using Kind = RecentActivity::Kind;
    // The events are out of time order, so the expected order has to come from sorting. "edge" is
    // exactly 86400 seconds old and still counts, while "stale" is one second older and drops out.
    // "ahead" lies in the future and is kept. "paid" is of a kind the default settings leave out.
    const UsageSnapshot snapshot = revenueSnapshot({
        event("late", now.addingTimeInterval(-60)),
        event("edge", now.addingTimeInterval(-day)),
        event("stale", now.addingTimeInterval(-day - 1)),
        event("ahead", now.addingTimeInterval(3600)),
        event("paid", now.addingTimeInterval(-120), Kind::payment),
        event("tie-a", now.addingTimeInterval(-600), Kind::dispute),
        event("seen", now.addingTimeInterval(-30)),
        event("tie-b", now.addingTimeInterval(-600)),
    });
    AlertLedger ledger;
    // A feed without limit or reset has the cycle "revenue", so this entry silences "seen".
    ledger.markFired(accountID, "revenue", "seen");
    // Ledger keys of another cycle do not count.
    AlertLedger elsewhere;
    elsewhere.markFired(accountID, "prepaid", "late");

    const auto alerts = AlertEngine::evaluate(account("Shop"), snapshot, Projection(), {}, ledger, now);
    // By time: 86400 seconds ago, the two at 600, 60 seconds ago, then an hour ahead. The two
    // events of the same instant must come out as tie-a before tie-b.
    EXPECT_EQ(keys(alerts), (std::vector<std::string>{"edge", "tie-a", "tie-b", "late", "ahead"}));
    for (const PendingAlert& alert : alerts) {
        EXPECT_EQ(alert.kind, AlertKind::revenue);
        EXPECT_EQ(alert.title, "Title " + alert.key + " \u00B7 Shop");
    }
    // Eight events less "stale" and "paid" leave six. "late" is among them, since its entry
    // belongs to the cycle "prepaid", and so is "seen", which this ledger does not hold.
    EXPECT_EQ(keys(AlertEngine::revenueAlerts(account("Shop"), snapshot, {}, elsewhere, now)).size(), 6u);

    AlertSettings payments;
    // The chosen kinds replace the defaults, so the failed payments and the dispute vanish and
    // only "paid" is left.
    payments.revenueKinds = {Kind::payment};
    EXPECT_EQ(keys(AlertEngine::evaluate(account("Shop"), snapshot, Projection(), payments, ledger, now)),
              std::vector<std::string>{"paid"});
    // Without a feed, or without a summary, there is nothing to announce.
    EXPECT_TRUE(AlertEngine::revenueAlerts(account(), pool(0, std::nullopt), {}, {}, now).empty());
}

TEST(AlertEngine, revenueBodyShowsTheRecurringChangeOrTheAmountThenTheDetail) {
    struct Row {
        const char* name;
        double amount;
        std::optional<double> mrrDelta;
        std::string detail;
        std::string currency;
        std::string body;
    };
    // A recurring change is used whenever it is present, even when it is 0, which gives "+$0/mo".
    // Its loss is written with the minus sign U+2212, not a hyphen. A one-off amount loses its
    // sign, so -12.5 in "eur" reads €12.50, and an amount of 0 is left out. The separator stays
    // even when the detail is empty.
    const std::vector<Row> table = {
        {"recurring change wins over the amount", 49, 49, "Pro plan", "USD", "+$49.00/mo \u00B7 Pro plan"},
        {"a loss of recurring revenue", 0, -20, "Churned", "USD", "\u2212$20.00/mo \u00B7 Churned"},
        {"no change counts as a gain", 0, 0, "Paused", "USD", "+$0/mo \u00B7 Paused"},
        {"a refund shows its size", -12.5, std::nullopt, "Order 42", "eur", "\u20AC12.50 \u00B7 Order 42"},
        {"no amount: the detail alone", 0, std::nullopt, "Card declined", "USD", "Card declined"},
        {"an empty detail stays the last part", 5, std::nullopt, "", "USD", "$5.00 \u00B7 "},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        // An event at exactly `now` is inside the window, so each row yields one alert.
        const UsageSnapshot snapshot = revenueSnapshot(
            {event("e", now, RecentActivity::Kind::paymentFailed, row.amount, row.mrrDelta, row.detail, row.currency)});
        const auto alerts = AlertEngine::revenueAlerts(account(), snapshot, {}, {}, now);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].body, row.body);
    }
}

// For autoRenew, no value means unknown, which is worded differently from off.
DomainRecord domain(std::string_view name, std::optional<Date> expiry, std::optional<bool> autoRenew) {
    return DomainRecord(name, expiry, autoRenew);
}

TEST(AlertEngine, domainsAreAnnouncedOncePerBandWithTheirDaysLeft) {
    const TimeZone::ScopedOverride zone("Europe/London");
    const Date today = dateAt("2026-03-10T09:00:00Z");
    // Adds whole days of 86400 seconds. London's clocks change on 29 March, so 30 days ahead is
    // 10:00 local time instead of 09:00, but still the 30th calendar day.
    const auto inDays = [&](int days) { return today.addingTimeInterval(days * day); };
    struct Row {
        const char* name;
        DomainRecord record;
        std::vector<std::string> fired;
        // No value means that the row must stay silent.
        std::optional<std::string> key;
        std::string title;
        std::string body;
    };
    // A domain falls into the band 30, 7 or 0 that its days left have reached: 10 days gives #30,
    // 5 days #7, and today or earlier #0. With auto-renew on the 30-day band is skipped, so 10
    // days is silent and 7 days is not. The key joins name, expiry and band, so an entry silences
    // one band of one expiry, and a renewed domain starts over.
    const std::vector<Row> table = {
        {"auto-renew on, 10 days", domain("a.io", inDays(10), true), {}, std::nullopt, "", ""},
        {"auto-renew off, 10 days",
         domain("a.io", inDays(10), false),
         {},
         "a.io@2026-03-20T09:00:00Z#30",
         "a.io expires in 10 days",
         "Auto-renew is off at Registrar."},
        {"unknown auto-renew, 30 days",
         domain("a.io", inDays(30), std::nullopt),
         {},
         "a.io@2026-04-09T09:00:00Z#30",
         "a.io expires in 30 days",
         "Renew it at Registrar."},
        {"31 days is too early", domain("a.io", inDays(31), std::nullopt), {}, std::nullopt, "", ""},
        {"auto-renew on, 7 days",
         domain("a.io", inDays(7), true),
         {},
         "a.io@2026-03-17T09:00:00Z#7",
         "a.io expires in 7 days",
         "Set to auto-renew: check the card on file at Registrar."},
        {"tomorrow",
         domain("a.io", inDays(1), false),
         {},
         "a.io@2026-03-11T09:00:00Z#7",
         "a.io expires tomorrow",
         "Auto-renew is off at Registrar."},
        {"today",
         domain("a.io", inDays(0), false),
         {},
         "a.io@2026-03-10T09:00:00Z#0",
         "a.io expires today",
         "Auto-renew is off at Registrar."},
        {"expired three days ago",
         domain("a.io", inDays(-3), std::nullopt),
         {},
         "a.io@2026-03-07T09:00:00Z#0",
         "a.io expired",
         "Renew it at Registrar."},
        {"announced in this band",
         domain("a.io", inDays(5), false),
         {"a.io@2026-03-15T09:00:00Z#7"},
         std::nullopt,
         "",
         ""},
        {"announced in the band before",
         domain("a.io", inDays(5), false),
         {"a.io@2026-03-15T09:00:00Z#30"},
         "a.io@2026-03-15T09:00:00Z#7",
         "a.io expires in 5 days",
         "Auto-renew is off at Registrar."},
        {"a renewal opens the bands again",
         domain("a.io", inDays(5), false),
         {"a.io@2025-03-15T09:00:00Z#7"},
         "a.io@2026-03-15T09:00:00Z#7",
         "a.io expires in 5 days",
         "Auto-renew is off at Registrar."},
        {"no expiry date", domain("a.io", std::nullopt, false), {}, std::nullopt, "", ""},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        // One unit used and no limit, so the domain rule is the only one that can alert.
        UsageSnapshot snapshot = pool(1, std::nullopt);
        snapshot.domains = std::vector<DomainRecord>{row.record};
        AlertLedger ledger;
        for (const std::string& key : row.fired) {
            // The presence of a domain list makes the cycle "domains", whatever else the snapshot
            // holds.
            ledger.markFired(accountID, "domains", key);
        }
        const auto alerts = AlertEngine::evaluate(account("Registrar"), snapshot, Projection(), {}, ledger, today);
        if (!row.key) {
            EXPECT_TRUE(alerts.empty());
            continue;
        }
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].kind, AlertKind::domainRenewal);
        EXPECT_EQ(alerts[0].key, *row.key);
        EXPECT_EQ(alerts[0].title, row.title);
        EXPECT_EQ(alerts[0].body, row.body);
    }
}

TEST(AlertEngine, domainDaysFollowTheLocalCalendarAcrossMidnightAndClockChanges) {
    struct Row {
        const char* zone;
        const char* now;
        const char* expiry;
        std::string ending;
    };
    // Elapsed time does not decide: two minutes across midnight is "tomorrow", while almost 24
    // hours within one date is "today".
    const std::vector<Row> table = {
        {"Europe/London", "2026-06-10T23:59:00+01:00", "2026-06-11T00:01:00+01:00", "expires tomorrow"},
        {"Europe/London", "2026-06-11T00:01:00+01:00", "2026-06-11T23:59:00+01:00", "expires today"},
        {"Europe/London", "2026-06-11T00:01:00+01:00", "2026-06-10T23:59:00+01:00", "expired"},
        // Counted in calendar days: 46 hours across the spring change are one day and 47 are two;
        // 25 hours across the autumn change are one.
        {"Europe/London", "2026-03-28T00:00:00+00:00", "2026-03-29T23:00:00+01:00", "expires tomorrow"},
        {"Europe/London", "2026-03-28T00:00:00+00:00", "2026-03-30T00:00:00+01:00", "expires in 2 days"},
        {"Europe/London", "2026-10-24T23:30:00+01:00", "2026-10-25T23:30:00+00:00", "expires tomorrow"},
        // The same two instants are a day apart in UTC and on one day in London.
        {"UTC", "2026-06-10T23:30:00Z", "2026-06-11T00:30:00Z", "expires tomorrow"},
        {"Europe/London", "2026-06-10T23:30:00Z", "2026-06-11T00:30:00Z", "expires today"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(std::string(row.zone) + " " + row.now + " → " + row.expiry);
        // The override has to be in place before the alerts are computed, because the zone decides
        // on which date an instant falls. The times in the table carry their own offsets, so
        // reading them does not depend on it.
        const TimeZone::ScopedOverride zone(row.zone);
        UsageSnapshot snapshot = pool(1, std::nullopt);
        snapshot.domains = std::vector<DomainRecord>{domain("b.dev", dateAt(row.expiry), std::nullopt)};
        const auto alerts = AlertEngine::domainAlerts(account(), snapshot, {}, {}, dateAt(row.now));
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].title, "b.dev " + row.ending);
    }
}

TEST(AlertEngine, acknowledgedDomainsStaySilentForThatExpiryOnly) {
    const TimeZone::ScopedOverride zone("Europe/London");
    // Two days ahead is in the 7-day band, so this domain would alert if it were not acknowledged.
    const DomainRecord record = domain("c.app", now.addingTimeInterval(2 * day), false);
    UsageSnapshot snapshot = pool(1, std::nullopt);
    snapshot.domains = std::vector<DomainRecord>{record};
    AlertSettings settings;
    // The key comes from the record itself and names this expiry, not the domain alone.
    settings.acknowledgedDomains = {record.acknowledgementKey()};
    EXPECT_TRUE(AlertEngine::evaluate(account(), snapshot, Projection(), settings, {}, now).empty());

    // Same name with another expiry: the acknowledgement no longer applies and the alert is back.
    settings.acknowledgedDomains = {"c.app@2025-01-01T00:00:00Z"};
    EXPECT_EQ(AlertEngine::evaluate(account(), snapshot, Projection(), settings, {}, now).size(), 1u);
}

TEST(AlertEngine, domainKeysCoverEveryBandOfEveryRecord) {
    // One record for each state of auto-renew: on, off and unknown.
    const std::vector<DomainRecord> records = {
        domain("a.io", dateAt("2026-05-01T00:00:00Z"), true),
        domain("b.io", dateAt("2026-05-02T00:00:00Z"), false),
        domain("c.io", std::nullopt, std::nullopt),
    };
    // Auto-renew on leaves out #30, so the first record has two keys; off and unknown have three
    // each, eight in total. A record without an expiry still gets keys, with "none" in place of
    // the date, although it raises no alert.
    const std::set<std::string> expected = {
        "a.io@2026-05-01T00:00:00Z#7",
        "a.io@2026-05-01T00:00:00Z#0",
        "b.io@2026-05-02T00:00:00Z#30",
        "b.io@2026-05-02T00:00:00Z#7",
        "b.io@2026-05-02T00:00:00Z#0",
        "c.io@none#30",
        "c.io@none#7",
        "c.io@none#0",
    };
    EXPECT_EQ(AlertEngine::domainKeys(records), expected);
    EXPECT_EQ(AlertEngine::domainKey(records[0], 7), "a.io@2026-05-01T00:00:00Z#7");
    EXPECT_TRUE(AlertEngine::domainKeys({}).empty());
}

TEST(AlertEngine, resultListsUsedWasteRevenueThenDomainsWithIdsNamingAccountAndKey) {
    const TimeZone::ScopedOverride zone("Europe/London");
    // 96 of 100 crosses the used threshold, and the reset a day away is within the lead for waste.
    // The newer event is listed first, so ch_1 ahead of ch_2 in the result shows the sorting by
    // time.
    UsageSnapshot snapshot = pool(96, 100, now.addingTimeInterval(day))
                                 .withSpendSummary(feed({event("ch_2", now.addingTimeInterval(-10)),
                                                         event("ch_1", now.addingTimeInterval(-20))}));
    // z.io expires today and a.io tomorrow; the expected result keeps z.io first, so names do not
    // decide the order.
    snapshot.domains =
        std::vector<DomainRecord>{domain("z.io", now, false), domain("a.io", now.addingTimeInterval(day), false)};
    // 30 percent unused is above the default waste threshold, so this one call sets off all four
    // rules.
    const auto alerts = AlertEngine::evaluate(account(), snapshot, Projection::unusedAtReset(30, 30, 1), {}, {}, now);
    std::vector<AlertKind> kinds;
    for (const PendingAlert& alert : alerts) {
        kinds.push_back(alert.kind);
    }
    EXPECT_EQ(kinds, (std::vector<AlertKind>{AlertKind::usedThreshold, AlertKind::projectedWaste, AlertKind::revenue,
                                             AlertKind::revenue, AlertKind::domainRenewal, AlertKind::domainRenewal}));
    EXPECT_EQ(keys(alerts), (std::vector<std::string>{"used-95", "waste", "ch_1", "ch_2", "z.io@2026-03-10T12:00:00Z#0",
                                                      "a.io@2026-03-11T12:00:00Z#7"}));
    // Index 2 is the first revenue alert, after used and waste. The account id is written in upper
    // case here, although the test's UUID was given in lower case.
    EXPECT_EQ(alerts[2].id(), "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D.ch_1");
    EXPECT_EQ(rawValue(AlertKind::domainRenewal), "domainRenewal");
}

} // namespace
} // namespace tw
