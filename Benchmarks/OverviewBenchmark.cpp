// The cost of the popover's first screen for a large portfolio: 50 accounts (cost, revenue, traffic and
// registrars) that each carry a 90-day daily series, narrowed to a 30-day window. The overview builds
// its totals, insights, domain board and row texts once per publish, so one build must stay well under
// a frame (16 ms); the core's part alone is measured beside it.
#include "Foundation/Calendar.hpp"
#include "Foundation/TimeZone.hpp"
#include "Support/Model/AccountState.hpp"
#include "Support/Model/DomainBoard.hpp"
#include "Support/Portfolio/PortfolioInsights.hpp"
#include "Support/Portfolio/PortfolioSummary.hpp"

#ifdef TW_BENCH_OVERVIEW_MODEL
#include "Features/OverviewView/OverviewModel.hpp"
#endif

#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace tw;

// Builds one fixed portfolio of accounts and times what is computed from it for a single publish.
// The portfolio is created once, on first use, and then shared read-only by the benchmarks, so
// making its series stays outside the timed loops. Every value derives from the account index and
// the day number, which keeps the input identical from run to run. The core benchmark builds the
// summary, insights and domain board and narrows each series; the optional second one builds the
// complete overview model from the same states.
constexpr int accountCount = 50;
constexpr int seriesDays = 90;
constexpr int windowDays = 30;

struct Portfolio {
    // Declared first so that the time zone override is already in force when the calendar and all
    // the dates below are made.
    TimeZone::ScopedOverride zone{"Europe/London"};
    Calendar calendar = Calendar::tallywick();
    Date now;
    DateInterval window;
    std::vector<AccountState> states;
    std::set<std::string> acknowledged;

    Portfolio() {
        Calendar::DateComponents noon;
        noon.year = 2026;
        noon.month = 3;
        noon.day = 31;
        noon.hour = 12;
        now = *calendar.date(noon);
        const Date today = *calendar.startOfDay(now);
        // The window includes today, hence 1 - 30 = -29 days: it runs from 2 March to the last
        // second of 31 March. Stepping by calendar days matters, as London's clocks go forward on
        // 29 March and that day has 23 hours; multiples of 86,400 seconds would miss midnight.
        window = DateInterval(*calendar.dateByAdding(Calendar::Component::day, 1 - windowDays, today),
                              today.addingTimeInterval(86'399));
        for (int i = 0; i < accountCount; ++i) {
            states.push_back(account(i, today));
        }
    }

    // Ten in twelve are cost accounts, then revenue, traffic and a registrar in turn.
    AccountState account(int index, Date today) const {
        // Per ten accounts this gives six cost, two revenue, one traffic and one registrar, so
        // fifty accounts make 30, 10, 5 and 5.
        static const LedgerSide sides[] = {LedgerSide::cost,    LedgerSide::cost, LedgerSide::revenue, LedgerSide::cost,
                                           LedgerSide::traffic, LedgerSide::cost, LedgerSide::revenue, LedgerSide::cost,
                                           LedgerSide::domains, LedgerSide::cost};
        const LedgerSide side = sides[index % 10];
        AccountState state;
        state.account.label = "Account " + std::to_string(index);
        // Leaves out indexes 0, 7, 14 and so on up to 49, eight accounts in all, so the totals
        // also meet accounts they must not count.
        state.account.countsInTotals = index % 7 != 0;
        state.descriptor.ledgerSide = side;
        state.descriptor.displayName = "Provider";
        UsageSnapshot snapshot;
        snapshot.accountID = state.account.id;
        snapshot.fetchedAt = now;
        if (side == LedgerSide::domains) {
            std::vector<DomainRecord> domains;
            for (int d = 0; d < 20; ++d) {
                // Expiry dates run from 20 days ago in steps of 11 days: -20, -9, 2, and so on up
                // to 189. Two domains of each registrar have thus already expired and the rest lie
                // ahead.
                domains.emplace_back("site" + std::to_string(index) + "-" + std::to_string(d) + ".com",
                                     now.addingTimeInterval(86'400.0 * (d * 11 - 20)), d % 2 == 0);
            }
            snapshot.domains = std::move(domains);
            // A registrar returns here without a spend summary, which is why the benchmark tests
            // for one before narrowing.
            state.snapshot = std::move(snapshot);
            return state;
        }
        // Ten cost accounts get a limit. The highest such index is 45, which uses 76.5, so none
        // goes over 100.
        if (side == LedgerSide::cost && index % 3 == 0) {
            snapshot.limit = 100;
            snapshot.used = index * 1.7;
        }
        std::vector<DailySpend> daily;
        double total = 0;
        const std::string metric = side == LedgerSide::traffic ? "pageviews" : "orders";
        for (int day = 0; day < seriesDays; ++day) {
            // Day 0 is 89 days before today and day 89 is today, so the last 30 entries, from day
            // 60 on, fall inside the window and narrowing has 60 to drop.
            const Date start = *calendar.dateByAdding(Calendar::Component::day, day + 1 - seriesDays, today);
            // Gives values from 3 to 42 that vary by day and account: account 1 starts at 10, then
            // 23.
            const double value = 3.0 + (index * 7 + day * 13) % 40;
            total += value;
            std::optional<std::map<std::string, double>> metrics;
            if (side != LedgerSide::cost) {
                metrics = std::map<std::string, double>{{metric, value * 2}};
            }
            // The extra hour puts the entry clearly inside its day rather than on the midnight
            // boundary.
            daily.push_back(DailySpend{start.addingTimeInterval(3600), value, 0, std::move(metrics)});
        }
        std::optional<std::vector<SpendMetric>> metrics;
        if (side != LedgerSide::cost) {
            // Each day's metric is twice its value, so twice the total keeps this figure equal to
            // the sum of the series.
            metrics = std::vector<SpendMetric>{SpendMetric{metric, "Orders", total * 2, SpendMetric::Kind::count, {}}};
        }
        const UsageUnit unit = side == LedgerSide::traffic ? UsageUnit::visitors : UsageUnit::usd;
        snapshot.unit = unit;
        // Copied out before the series is moved into the summary below, after which daily can no
        // longer be relied on.
        const double latest = daily.back().value;
        snapshot.spendSummary =
            SpendSummary(unit, latest, 0, total, 0, seriesDays, std::nullopt, "", std::move(daily), "api",
                         index % 5 == 0, false, false, true, index % 4 == 0 ? "EUR" : "USD", std::move(metrics));
        state.snapshot = std::move(snapshot);
        return state;
    }
};

// The static also keeps its time zone override alive until the program ends.
const Portfolio& portfolio() {
    static const Portfolio shared;
    return shared;
}

// What the core computes for one publish: totals, insights, the domain board and each row's narrowing.
void BM_OverviewCore(benchmark::State& run) {
    // Fetched before the loop so that the first call's construction is not timed, and before the
    // local override, which then nests inside the portfolio's own and ends first.
    const Portfolio& p = portfolio();
    TimeZone::ScopedOverride zone("Europe/London");
    for (auto _ : run) {
        PortfolioSummary summary(p.states, windowDays, p.window);
        PortfolioInsights insights(p.states, p.window, p.now, Calendar::tallywick());
        DomainBoard board(p.states, p.acknowledged);
        int narrowedRows = 0;
        for (const AccountState& state : p.states) {
            // The order of the tests guards the dereferences. The narrowed series itself is
            // discarded; counting the successes gives the loop a result that can be kept from
            // being optimised away.
            if (state.snapshot && state.snapshot->spendSummary &&
                state.snapshot->spendSummary->narrowed(p.window, Calendar::tallywick())) {
                ++narrowedRows;
            }
        }
        benchmark::DoNotOptimize(summary);
        benchmark::DoNotOptimize(insights);
        benchmark::DoNotOptimize(board);
        benchmark::DoNotOptimize(narrowedRows);
    }
}
BENCHMARK(BM_OverviewCore)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

#ifdef TW_BENCH_OVERVIEW_MODEL
// The whole build the overview makes per publish: the core's values plus badges, ledger, insight
// sentences and every row's texts.
void BM_OverviewModel(benchmark::State& run) {
    const Portfolio& p = portfolio();
    TimeZone::ScopedOverride zone("Europe/London");
    for (auto _ : run) {
        // The callback answers false for every account, so it adds next to nothing to the cost of
        // the model.
        detail::OverviewModel model(p.states, windowDays, p.window, p.now, p.acknowledged,
                                    [](const AccountState&) { return false; });
        benchmark::DoNotOptimize(model);
    }
}
BENCHMARK(BM_OverviewModel)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
#endif

} // namespace
