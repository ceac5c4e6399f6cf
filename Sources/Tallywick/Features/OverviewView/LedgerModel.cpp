// The money ledger's tiles, net line and invitation from the window's totals.
#include "Features/OverviewView/LedgerModel.hpp"

#include "Foundation/NumberText.hpp"
#include "Foundation/Numeric.hpp"
#include "Support/Model/Formatting.hpp"

#include <algorithm>
#include <cmath>

namespace tw::detail {

// Turns the summary's per-currency numbers into finished texts and colour names, so a view only
// has to place them. The constructor asks the summary for one currency order and uses it for both
// tiles and the net line, which keeps the same currency leading in each. The two static helpers
// hold the arithmetic for shrinking a figure and rounding a percent.
std::vector<LedgerModel::Tile::Row> LedgerModel::Tile::rowsOf(const std::map<std::string, double>& totals,
                                                              const std::vector<std::string>& order) {
    std::vector<Row> rows;
    for (const std::string& code : order) {
        if (const auto found = totals.find(code); found != totals.end()) {
            rows.push_back({code, Formatting::amount(found->second, code)});
        }
    }
    return rows;
}

// A figure 200 wide in 150 gets 0.75; one 300 wide would need 0.5 and is held at 0.6. With no
// width at all, any real text gets 0.6, which also avoids a useless ratio.
double LedgerModel::figureScale(double naturalWidth, double availableWidth) {
    if (!(naturalWidth > availableWidth) || !(availableWidth > 0)) {
        return naturalWidth > 0 && !(availableWidth > 0) ? 0.6 : 1.0;
    }
    return std::max(0.6, availableWidth / naturalWidth);
}

std::optional<std::string> LedgerModel::percentText(double percent) {
    const std::optional<int64_t> whole = exactInt64(std::round(percent));
    if (!whole) {
        return std::nullopt;
    }
    return NumberText::integer(*whole) + "%";
}

LedgerModel::LedgerModel(const PortfolioSummary& summary) {
    const std::vector<std::string> order = summary.currencies();
    if (summary.hasRevenue()) {
        tiles.push_back({"Money in", OverviewColor::success, Tile::rowsOf(summary.revenue.byCurrency, order),
                         OverviewColor::success});
    }
    if (summary.totalAccounts >= 1) {
        // With accounts but no spend, the tile is still added with no rows.
        tiles.push_back({"Money out", OverviewColor::secondaryText, Tile::rowsOf(summary.spend.byCurrency, order),
                         OverviewColor::primaryText});
    }
    for (const std::string& code : order) {
        const std::optional<double> margin = summary.margin(code);
        if (!margin) {
            continue;
        }
        NetEntry entry{code, Formatting::amount(*margin, code), OverviewColor::success, std::nullopt};
        // A loss is bad news only where money came in; a currency that only costs is merely grey.
        if (*margin < 0) {
            // Revenue 100 and margin -20 gives the error colour; no revenue and margin -20 gives
            // grey. A margin of exactly 0 keeps the success colour.
            entry.color = summary.revenue.amount(code) > 0 ? OverviewColor::error : OverviewColor::secondaryText;
        }
        if (const std::optional<double> percent = summary.marginPercent(code)) {
            entry.percent = percentText(*percent);
        }
        net.push_back(std::move(entry));
    }
    // Revenue with no counted account is required here, so an empty net line alone, as with
    // unmatched currencies, brings no invitation.
    if (net.empty() && summary.hasRevenue() && summary.totalAccounts == 0) {
        invitation = "Add a provider you pay for to see what you keep";
    }
}

} // namespace tw::detail
