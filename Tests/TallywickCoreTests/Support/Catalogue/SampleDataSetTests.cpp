// The demo set as the application model receives it: the sample configuration with its one
// acknowledged domain, the ten states in table order with their balances and units, ids and series
// that stay put across calls, a pulse re-dated once the day changes, and one build shared by every
// thread.
#include "Support/Catalogue/SampleData.hpp"

#include "Foundation/Calendar.hpp"
#include "Support/Catalogue/ProviderCoverage.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/ZonedDays.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tw {
namespace {

using test::dateAt;

// When the set was built: every account's creation time.
Date builtAt() {
    return SampleData::config(DisplaySettings{}, {}).accounts.front().createdAt;
}

TEST(SampleData, StatesCarryTheTenAccountsInTableOrder) {
    struct Row {
        std::string_view label;
        ProviderID provider;
        std::string_view tag;
        double used;
        std::optional<double> limit;
        std::optional<double> remaining;
        UsageUnit unit;
        bool hasSummary;
        bool hasProjects;
        size_t domains;
    };
    const std::vector<Row> rows{
        {"Stripe", ProviderID::stripe, "Studio", 0, std::nullopt, std::nullopt, UsageUnit::usd, true, false, 0},
        {"Polar", ProviderID::polar, "Studio", 0, std::nullopt, std::nullopt, UsageUnit::usd, true, false, 0},
        {"Claude Code", ProviderID::claudeCode, "Studio", 0, std::nullopt, std::nullopt, UsageUnit::usd, true, true, 0},
        {"Codex", ProviderID::codex, "Client A", 42, 100, 58, UsageUnit::percent, true, false, 0},
        {"Firecrawl", ProviderID::firecrawl, "Client B", 38'000, 100'000, 62'000, UsageUnit::credits, false, false, 0},
        {"Vast.ai", ProviderID::vastAI, "Client A", 58, std::nullopt, 42, UsageUnit::usd, false, false, 0},
        {"RunPod", ProviderID::runpod, "Client B", 0, std::nullopt, std::nullopt, UsageUnit::usd, true, false, 0},
        {"GoDaddy", ProviderID::godaddy, "Studio", 0, std::nullopt, std::nullopt, UsageUnit::domains, false, false, 7},
        {"Cloudflare Registrar", ProviderID::cloudflareRegistrar, "Studio", 0, std::nullopt, std::nullopt,
         UsageUnit::domains, false, false, 3},
        {"Vercel", ProviderID::vercelDomains, "Studio", 0, std::nullopt, std::nullopt, UsageUnit::domains, false, false,
         2},
    };
    const Date now = dateAt("2026-06-01T08:00:00Z");
    const auto states = SampleData::states(now);
    ASSERT_EQ(states.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const AccountState& state = states[i];
        SCOPED_TRACE(std::string(row.label));
        EXPECT_EQ(state.account.label, row.label);
        EXPECT_EQ(state.account.providerID, row.provider);
        EXPECT_EQ(state.descriptor.id, row.provider);
        EXPECT_EQ(state.account.tags, std::vector<std::string>{std::string(row.tag)});
        ASSERT_TRUE(state.snapshot.has_value());
        const UsageSnapshot& s = *state.snapshot;
        EXPECT_EQ(s.accountID, state.account.id);
        EXPECT_EQ(s.providerID, row.provider);
        EXPECT_EQ(s.used, row.used);
        EXPECT_EQ(s.limit, row.limit);
        EXPECT_EQ(s.remaining, row.remaining);
        EXPECT_EQ(s.unit, row.unit);
        EXPECT_EQ(s.spendSummary.has_value(), row.hasSummary);
        EXPECT_EQ(s.projects.has_value(), row.hasProjects);
        EXPECT_EQ(s.domains ? s.domains->size() : 0, row.domains);
        EXPECT_EQ(s.domains.has_value(), row.domains > 0);
        EXPECT_EQ(s.sourceLabel, "API");
        EXPECT_EQ(s.fetchedAt, now);
        EXPECT_FALSE(s.resetsAt);
        EXPECT_FALSE(s.identity);
        EXPECT_TRUE(s.extraWindows.empty());
        EXPECT_FALSE(s.activity);
        EXPECT_FALSE(s.quotaNeedsApproval);
        // A first reading without history: a balance is still collecting, spend alone has nothing to
        // run out. Never `idle`, whose "No usage recorded yet" would sit above a month of spend.
        EXPECT_EQ(state.projection, row.limit || row.remaining ? Projection::collecting(0) : Projection::unavailable());
        EXPECT_FALSE(state.errorMessage);
        EXPECT_FALSE(state.needsUserAction);
        EXPECT_EQ(state.consecutiveFailures, 0);
        EXPECT_EQ(state.lastAttemptAt, now);
    }
}

// The demo stands for what a user could connect: every sample is of a provider this build reads, in
// the states every view draws from and in the configuration the settings list, so none shows
// readings beside the "Listed only" mark.
TEST(SampleData, EverySampleIsOfAProviderThisBuildReads) {
    for (const AccountState& state : SampleData::states(dateAt("2026-06-01T08:00:00Z"))) {
        SCOPED_TRACE(state.account.label);
        EXPECT_TRUE(ProviderCoverage::readsService(state.descriptor.id));
        EXPECT_EQ(state.descriptor.id, state.account.providerID);
    }
    for (const AccountConfig& account : SampleData::config({}, {}).accounts) {
        SCOPED_TRACE(account.label);
        EXPECT_TRUE(ProviderCoverage::readsService(account.providerID));
    }
}

TEST(SampleData, SeriesAndProjectsAreThoseOfTheBuildMoment) {
    // The published figures are the steps' figures at the moment of the first build, whatever the
    // time of the call.
    const Date built = builtAt();
    const Date later = built.addingTimeInterval(86'400 * 3);
    const Calendar calendar = Calendar::tallywick();
    const auto states = SampleData::states(later);
    for (size_t i = 0; i < states.size(); ++i) {
        const SampleData::Spec& spec = SampleData::recipes()[i];
        SCOPED_TRACE(spec.label);
        const UsageSnapshot& s = *states[i].snapshot;
        if (spec.week) {
            SpendSummary expected = SampleData::summary(spec, *spec.week, built, calendar);
            // Only the pulse, drawn by the hour of today, follows the day of the call.
            if (expected.pulse) {
                expected.pulse = SampleData::pulse(expected.todayValue, later, calendar);
            }
            EXPECT_EQ(s.spendSummary, expected);
        }
        if (spec.projects) {
            const auto home = s.projects->front().path.substr(0, s.projects->front().path.find("/Studio/"));
            EXPECT_EQ(s.projects, SampleData::projects(*spec.projects, built, calendar, home));
        }
    }
}

TEST(SampleData, ConfigurationIsTheSampleAccountsWithTheGivenDisplay) {
    DisplaySettings display;
    display.spendWindow = SpendWindow::today();
    const AppConfig config = SampleData::config(display, {});
    const auto states = SampleData::states(dateAt("2026-06-01T08:00:00Z"));

    EXPECT_EQ(config.schemaVersion, 2);
    EXPECT_EQ(config.syncVersion, 0);
    EXPECT_EQ(config.display, display);
    EXPECT_FALSE(config.launchAtLogin);
    ASSERT_EQ(config.accounts.size(), states.size());
    for (size_t i = 0; i < states.size(); ++i) {
        const AccountConfig& account = config.accounts[i];
        SCOPED_TRACE(account.label);
        EXPECT_EQ(account, states[i].account);
        EXPECT_TRUE(account.enabled);
        EXPECT_TRUE(account.alertsEnabled);
        EXPECT_TRUE(account.countsInTotals);
        EXPECT_FALSE(account.clientGroup);
        EXPECT_TRUE(account.overrides.empty());
        EXPECT_FALSE(account.keychainReferenceOverride);
    }
    std::set<UUID> ids;
    for (const AccountConfig& account : config.accounts) {
        ids.insert(account.id);
    }
    EXPECT_EQ(ids.size(), config.accounts.size()) << "every sample account has its own id";

    const AlertSettings& alerts = config.alerts;
    EXPECT_TRUE(alerts.enabled);
    EXPECT_EQ(alerts.usedThresholds, (std::vector<double>{80, 95}));
    EXPECT_EQ(alerts.wasteThreshold, 25);
    EXPECT_EQ(alerts.wasteLeadDays, 3);
    EXPECT_EQ(alerts.revenueKinds, AlertSettings::defaultRevenueKinds());
}

TEST(SampleData, AcknowledgesTheExpiredDomainOnceBesideTheGivenKeys) {
    const auto states = SampleData::states(dateAt("2026-06-01T08:00:00Z"));
    std::optional<DomainRecord> expired;
    for (const AccountState& state : states) {
        for (const DomainRecord& domain : state.snapshot->domains.value_or(std::vector<DomainRecord>{})) {
            if (domain.expiresAt && *domain.expiresAt < builtAt()) {
                ASSERT_FALSE(expired) << "only one sample domain has expired";
                expired = domain;
            }
        }
    }
    ASSERT_TRUE(expired.has_value());
    EXPECT_EQ(expired->name, SampleData::expiredDomainName);
    EXPECT_EQ(expired->daysLeft(builtAt(), Calendar::tallywick()), -9);
    const std::string key = expired->acknowledgementKey();

    struct Case {
        std::set<std::string> given;
        std::set<std::string> expected;
    };
    const std::vector<Case> cases{
        {{}, {key}},
        {{"other.com@none", "x.org@2026-01-01T00:00:00Z"}, {"other.com@none", "x.org@2026-01-01T00:00:00Z", key}},
        // Passing the sample's own key in adds nothing.
        {{key}, {key}},
        {{key, "other.com@none"}, {key, "other.com@none"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.size());
        EXPECT_EQ(SampleData::config(DisplaySettings{}, c.given).alerts.acknowledgedDomains, c.expected);
    }
}

TEST(SampleData, LaterCallsOnlyRestampTheTimes) {
    const Date first = dateAt("2026-06-01T08:00:00Z");
    const Date second = dateAt("2026-06-03T21:15:00Z");
    const auto a = SampleData::states(first);
    const auto b = SampleData::states(second);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(a[i].account.label);
        EXPECT_EQ(a[i].account, b[i].account);
        EXPECT_EQ(a[i].descriptor, b[i].descriptor);
        EXPECT_EQ(a[i].snapshot->domains, b[i].snapshot->domains);
        EXPECT_EQ(a[i].snapshot->projects, b[i].snapshot->projects);
        EXPECT_EQ(b[i].snapshot->fetchedAt, second);
        EXPECT_EQ(b[i].lastAttemptAt, second);
        EXPECT_EQ(b[i].projection, a[i].projection);
        EXPECT_FALSE(b[i].projection.isIdle());
        // Apart from the two stamps and the pulse of another day, the calls agree entirely.
        AccountState restamped = b[i];
        restamped.snapshot->fetchedAt = first;
        restamped.lastAttemptAt = first;
        if (restamped.snapshot->spendSummary && restamped.snapshot->spendSummary->pulse) {
            const SpendSummary& summary = *b[i].snapshot->spendSummary;
            EXPECT_EQ(summary.pulse, SampleData::pulse(summary.todayValue, second, Calendar::tallywick()));
            restamped.snapshot->spendSummary->pulse = a[i].snapshot->spendSummary->pulse;
        }
        EXPECT_EQ(restamped, a[i]);
    }
    const AppConfig config = SampleData::config(DisplaySettings{}, {});
    EXPECT_EQ(config, SampleData::config(DisplaySettings{}, {}));
}

TEST(SampleData, PulseKeepsItsBarsWithinTheDayAndIsRedatedAfterIt) {
    // Built at 10:30: bars in the hours up to ten. On the same day the pulse stays as built; on any
    // other day, later or (after a clock change) earlier, it is the pulse of that day's hour.
    const Calendar calendar = test::calendarIn("Europe/London");
    const Date buildMoment = dateAt("2026-03-28T10:30:00Z");
    const RevenuePulse built = SampleData::pulse(412, buildMoment, calendar);
    struct Case {
        std::string_view now;
        bool redated;
    };
    const std::vector<Case> cases{
        {"2026-03-28T10:30:00Z", false},
        {"2026-03-28T23:59:00Z", false},
        // Past midnight: yesterday's bars would stand in hours still to come.
        {"2026-03-29T00:00:00Z", true},
        // The clock change: 01:30 UTC is 02:30 in London, still the 29th.
        {"2026-03-29T01:30:00Z", true},
        {"2026-03-27T23:00:00Z", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.now));
        const Date now = dateAt(c.now);
        const RevenuePulse shown = SampleData::redatedPulse(built, 412, buildMoment, now, calendar);
        EXPECT_EQ(shown, c.redated ? SampleData::pulse(412, now, calendar) : built);
        const int hour = calendar.component(Calendar::Component::hour, now).value_or(0);
        for (int h = hour + 1; h < 24; ++h) {
            EXPECT_EQ(shown.hourlyToday->at(static_cast<size_t>(h)), 0) << "a bar in hour " << h;
        }
    }

    // The states of a day after the build carry that day's pulse.
    const Date nextDay = builtAt().addingTimeInterval(86'400);
    const Calendar local = Calendar::tallywick();
    for (const AccountState& state : SampleData::states(nextDay)) {
        const auto& summary = state.snapshot->spendSummary;
        if (summary && summary->pulse) {
            SCOPED_TRACE(state.account.label);
            EXPECT_EQ(summary->pulse, SampleData::pulse(summary->todayValue, nextDay, local));
        }
    }
}

TEST(SampleData, EveryThreadReadsTheOneSet) {
    const Date now = dateAt("2026-06-01T08:00:00Z");
    std::vector<AccountState> fromA;
    std::vector<AccountState> fromB;
    AppConfig configA;
    AppConfig configB;
    {
        std::jthread a([&] {
            fromA = SampleData::states(now);
            configA = SampleData::config(DisplaySettings{}, {});
        });
        std::jthread b([&] {
            configB = SampleData::config(DisplaySettings{}, {});
            fromB = SampleData::states(now);
        });
    }
    EXPECT_FALSE(fromA.empty());
    EXPECT_EQ(fromA, fromB);
    EXPECT_EQ(configA, configB);
    EXPECT_EQ(fromA, SampleData::states(now));
}

TEST(SampleData, EachBuildMakesNewIds) {
    // A new run builds new ids; within a run the set keeps its own.
    const Date now = dateAt("2026-06-01T08:00:00Z");
    const Calendar calendar = Calendar::tallywick();
    const auto& spec = SampleData::recipes().front();
    const auto one = SampleData::build(spec, now, calendar, "/home/demo");
    const auto two = SampleData::build(spec, now, calendar, "/home/demo");
    EXPECT_NE(one.config.id, two.config.id);
    EXPECT_EQ(one.snapshot.accountID, one.config.id);
    EXPECT_EQ(one.config.createdAt, now);
    EXPECT_EQ(one.snapshot.spendSummary, two.snapshot.spendSummary);
}

} // namespace
} // namespace tw
