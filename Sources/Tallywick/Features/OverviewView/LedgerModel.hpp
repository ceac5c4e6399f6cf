// What the money ledger shows for one spend window: a "Money in" and a "Money out" tile with an
// amount per currency, the net line with what is kept per currency and its margin, or an invitation
// to add a paid provider. Amounts of different currencies are never added; free of the toolkit.
#pragma once

#include "Features/OverviewView/OverviewColor.hpp"

#include "Support/Portfolio/PortfolioSummary.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tw::detail {

struct LedgerModel {
    struct Tile {
        struct Row {
            std::string code;
            std::string amount;
            bool operator==(const Row&) const = default;
        };
        std::string title;
        OverviewColor dot = OverviewColor::secondaryText;
        // In the ledger's currency order; the first one is the tile's big figure.
        std::vector<Row> rows;
        OverviewColor tint = OverviewColor::primaryText;

        // The codes of `order` that `totals` holds, looked up exactly as spelled, with their amount
        // texts; codes missing from `order` are not shown.
        static std::vector<Row> rowsOf(const std::map<std::string, double>& totals,
                                       const std::vector<std::string>& order);
        bool operator==(const Tile&) const = default;
    };

    struct NetEntry {
        std::string code;
        std::string amount;
        OverviewColor color = OverviewColor::success;
        // The margin in whole percent, absent without revenue in the currency or when it does not fit.
        std::optional<std::string> percent;
        bool operator==(const NetEntry&) const = default;
    };

    // "Money in" (when there is revenue), then "Money out" (when some cost account counts).
    std::vector<Tile> tiles;
    // Empty when no currency is on both sides.
    std::vector<NetEntry> net;
    // Shown instead of the net line when money comes in but no paid provider counts.
    std::optional<std::string> invitation;

    static constexpr const char* noAmount = "—";

    explicit LedgerModel(const PortfolioSummary& summary);
    LedgerModel() = default;

    // How much a tile's big figure shrinks to fit its width: not at all when it fits, never below 60 %.
    static double figureScale(double naturalWidth, double availableWidth);
    // "12%", half away from zero; absent when the percent is not a finite whole number.
    static std::optional<std::string> percentText(double percent);

    bool operator==(const LedgerModel&) const = default;
};

} // namespace tw::detail
