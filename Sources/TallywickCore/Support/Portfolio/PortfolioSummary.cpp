// Building the overview's totals and reading them per currency.
#include "Support/Portfolio/PortfolioSummary.hpp"

#include "Foundation/Calendar.hpp"
#include "Foundation/NumberText.hpp"
#include "Foundation/Text.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace tw {

namespace {

// Prefers the calendar interval, and turns to the plain day count when there is no interval or the
// summary cannot be narrowed to it. An account without a snapshot or spend summary gives nothing,
// which the constructor treats as no money figures.
std::optional<SpendSummary> windowSummary(const AccountState& state, int64_t windowDays,
                                          const std::optional<DateInterval>& windowInterval) {
    if (!state.snapshot || !state.snapshot->spendSummary) {
        return std::nullopt;
    }
    const SpendSummary& summary = *state.snapshot->spendSummary;
    if (windowInterval) {
        if (auto narrowed = summary.narrowed(*windowInterval, Calendar::tallywick())) {
            return narrowed;
        }
    }
    return summary.narrowed(windowDays);
}

} // namespace

// One pass fills every field. The order of the checks decides what an account counts towards:
// attention and urgency come before the test of countsInTotals, so an account kept out of the
// totals can still raise needsAttention, running or mostUrgent.
PortfolioSummary::PortfolioSummary(std::span<const AccountState> states, int64_t windowDays,
                                   std::optional<DateInterval> windowInterval)
    : windowDays(windowDays) {
    std::optional<double> urgentPercent;
    for (const AccountState& state : states) {
        if (state.needsUserAction) {
            ++needsAttention;
        }
        const LedgerSide side = state.descriptor.ledgerSide;
        if (side == LedgerSide::cost && state.snapshot) {
            // Clamped to 0-100, so an overdrawn pool ties with a full one and NaN reads as unused.
            if (const auto percent = state.snapshot->usedPercent()) {
                if (*percent >= 75) {
                    ++running;
                }
                // Used percentages of 80, 95 and 95 leave running at 3 and mostUrgent at the
                // second account.
                if (!urgentPercent || *percent > *urgentPercent) {
                    urgentPercent = percent;
                    mostUrgent = state.account.id;
                }
            }
        }
        if (side != LedgerSide::revenue && side != LedgerSide::cost) {
            continue;
        }
        // Only cost accounts can opt out of the totals. They are counted before their summary is
        // looked at, so an account without money figures still belongs to the "of N" part of
        // coverageNote().
        if (side == LedgerSide::cost) {
            if (!state.account.countsInTotals) {
                continue;
            }
            ++totalAccounts;
        }
        const std::optional<SpendSummary> summary = windowSummary(state, windowDays, windowInterval);
        // Figures in another unit, such as plain usage counts, must not be added to money. Which
        // currency the money is in comes from currencyCode, not from the unit.
        if (!summary || summary->unit != UsageUnit::usd) {
            continue;
        }
        // Keyed upper-cased: a summary that was not narrowed keeps the provider's spelling, and
        // every look-up upper-cases the code it is given.
        CurrencyTotals& totals = side == LedgerSide::revenue ? revenue : spend;
        totals.add(summary->windowValue, summary->currencyCode);
        // Reached only with a money summary in hand, so spend.accounts can stay below
        // totalAccounts.
        ++totals.accounts;
        includesEstimates = includesEstimates || summary->isEstimate;
    }
}

std::vector<std::string> PortfolioSummary::currencies() const {
    std::set<std::string> codes;
    for (const auto& [code, sum] : revenue.byCurrency) {
        codes.insert(code);
    }
    for (const auto& [code, sum] : spend.byCurrency) {
        codes.insert(code);
    }
    std::vector<std::pair<std::string, double>> ranked;
    for (const std::string& code : codes) {
        // Magnitudes are added, not netted: revenue of 100 and spend of 40 rank at 140, so a
        // currency with much traffic and little margin still comes early.
        ranked.emplace_back(code, std::fabs(revenue.amount(code)) + std::fabs(spend.amount(code)));
    }
    // The set walks codes in byte order, so equal magnitudes stay in code order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> ordered;
    ordered.reserve(ranked.size());
    for (auto& [code, magnitude] : ranked) {
        ordered.push_back(std::move(code));
    }
    return ordered;
}

std::string PortfolioSummary::primaryCurrency() const {
    const std::vector<std::string> codes = currencies();
    // USD wins even when another currency has the larger magnitude.
    if (codes.empty() || std::find(codes.begin(), codes.end(), "USD") != codes.end()) {
        return "USD";
    }
    return codes.front();
}

std::optional<double> PortfolioSummary::margin(std::string_view currencyCode) const {
    // The maps are searched directly here, so the code has to be brought to the upper-case form of
    // their keys first.
    const std::string code = Text::asciiUppercased(currencyCode);
    const auto earned = revenue.byCurrency.find(code);
    const auto spent = spend.byCurrency.find(code);
    if (earned == revenue.byCurrency.end() || spent == spend.byCurrency.end()) {
        return std::nullopt;
    }
    return earned->second - spent->second;
}

std::optional<double> PortfolioSummary::marginPercent(std::string_view currencyCode) const {
    const std::optional<double> value = margin(currencyCode);
    const double earned = revenue.amount(currencyCode);
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // revenue, before the division. Revenue of 200 and spend of 50 give a margin of 150, hence 75.
    if (!value || !(earned > 0)) {
        return std::nullopt;
    }
    return *value / earned * 100;
}

std::optional<std::string> PortfolioSummary::coverageNote() const {
    // Silent when no account reports spend and when all of them do, since a partial count is the
    // only case worth explaining.
    if (spend.accounts > 0 && spend.accounts < totalAccounts) {
        return NumberText::integer(spend.accounts) + " of " + NumberText::integer(totalAccounts) +
               " accounts report spend";
    }
    return std::nullopt;
}

} // namespace tw
