// The overview's composition for one publish.
#include "Features/OverviewView/OverviewModel.hpp"

#include "Foundation/Calendar.hpp"
#include "Foundation/NumberText.hpp"

namespace tw::detail {

// Composes the overview from three results computed over the same account states: the summary, the
// domain board and the insights. Those are built in the constructor's initialiser list, and its
// body derives the rest from them. Badges, ledger and coverage note depend on the summary alone,
// while the account rows go back to the states themselves.
std::vector<OverviewModel::Badge> OverviewModel::badgesOf(const PortfolioSummary& summary) {
    std::vector<Badge> badges;
    if (summary.needsAttention >= 1) {
        const std::string count = NumberText::integer(summary.needsAttention);
        badges.push_back({count, "exclamationmark.triangle.fill", OverviewColor::error,
                          count + " account(s) need a key or approval"});
    }
    if (summary.running >= 1) {
        const std::string count = NumberText::integer(summary.running);
        badges.push_back({count, "gauge.with.needle", OverviewColor::orange, count + " account(s) past 75% used"});
    }
    return badges;
}

// The first match wins: the summary's own note, then the estimate remark if some account reports
// spend, then the balance wording. With no spend reported, three counted accounts give the plural
// sentence and none gives no note.
std::optional<std::string> OverviewModel::coverageOf(const PortfolioSummary& summary) {
    if (const std::optional<std::string> note = summary.coverageNote()) {
        return summary.includesEstimates ? *note + " · some estimated" : *note;
    }
    if (summary.spend.accounts != 0) {
        if (summary.includesEstimates) {
            return "Includes estimates priced at API rates";
        }
        return std::nullopt;
    }
    if (summary.totalAccounts == 1) {
        return "This account reports a balance, not spend";
    }
    if (summary.totalAccounts >= 2) {
        return "These accounts report balances, not spend";
    }
    return std::nullopt;
}

OverviewModel::OverviewModel(std::span<const AccountState> states, int64_t windowDays,
                             const DateInterval& windowInterval, Date now,
                             const std::set<std::string>& acknowledgedDomains,
                             const std::function<bool(const AccountState&)>& isStale)
    : summary(states, windowDays, windowInterval)
    , board(states, acknowledgedDomains)
    , insights(states, windowInterval, now, Calendar::tallywick()) {
    badges = badgesOf(summary);
    // The same conditions under which LedgerModel adds its tiles, so a ledger that is shown has at
    // least one; otherwise it stays default-built and empty.
    showsLedger = summary.hasRevenue() || summary.totalAccounts >= 1;
    if (showsLedger) {
        ledger = LedgerModel(summary);
    }
    coverage = coverageOf(summary);
    insightRows.reserve(insights.insights.size());
    for (const PortfolioInsights::Insight& insight : insights.insights) {
        insightRows.push_back(InsightWording::describe(insight, now));
    }
    showsDomainsRow = !board.isEmpty();
    for (const AccountState& state : states) {
        // Registrars are left out here only; they were still passed to the summary, board and
        // insights above.
        if (state.descriptor.ledgerSide == LedgerSide::domains) {
            continue;
        }
        // An empty std::function throws when called, so it is tested first; without a callback no
        // account counts as stale.
        const bool stale = isStale && isStale(state);
        rows.push_back({state.account.id, state.descriptor.accentHex, std::string(rawValue(state.descriptor.id)),
                        AccountSummaryRowModel::make(state, stale, windowDays, windowInterval, now)});
    }
}

} // namespace tw::detail
