// Everything the overview shows for one publish, computed once from the shown account states and the
// spend window: the totals, the domain board and the insights, and from them the warning badges, the
// money ledger or its stand-in text, the coverage note, the insight sentences and one line per account
// that is not a registrar. Nothing here is recomputed while the overview paints; free of the toolkit.
#pragma once

#include "Features/InsightsView/InsightWording.hpp"
#include "Features/OverviewView/AccountSummaryRowModel.hpp"
#include "Features/OverviewView/LedgerModel.hpp"
#include "Features/OverviewView/OverviewColor.hpp"

#include "Foundation/Date.hpp"
#include "Foundation/UUID.hpp"
#include "Support/Model/AccountState.hpp"
#include "Support/Model/DomainBoard.hpp"
#include "Support/Portfolio/PortfolioInsights.hpp"
#include "Support/Portfolio/PortfolioSummary.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace tw::detail {

struct OverviewModel {
    struct Badge {
        std::string count;
        std::string symbol;
        OverviewColor color = OverviewColor::error;
        std::string tooltip;
        bool operator==(const Badge&) const = default;
    };

    struct Row {
        UUID id;
        uint32_t accentHex = 0;
        std::string providerID;
        AccountSummaryRowModel texts;
        bool operator==(const Row&) const = default;
    };

    PortfolioSummary summary;
    DomainBoard board;
    PortfolioInsights insights;

    // Accounts needing a key first, then accounts running full; only those with a count.
    std::vector<Badge> badges;
    // The ledger when money comes in or some cost account counts; otherwise "No spend reported".
    bool showsLedger = false;
    LedgerModel ledger;
    std::optional<std::string> coverage;
    std::vector<InsightWording> insightRows;
    bool showsDomainsRow = false;
    // Every shown account except registrars, in the order given.
    std::vector<Row> rows;

    static constexpr const char* noSpendText = "No spend reported";

    OverviewModel() = default;
    // `states` are the shown ones (enabled, narrowed by the tag filter) in the model's order; `now`
    // decides today and run-out times; `isStale` says whether an account's reading is too old.
    OverviewModel(std::span<const AccountState> states, int64_t windowDays, const DateInterval& windowInterval,
                  Date now, const std::set<std::string>& acknowledgedDomains,
                  const std::function<bool(const AccountState&)>& isStale);

    static std::vector<Badge> badgesOf(const PortfolioSummary& summary);
    static std::optional<std::string> coverageOf(const PortfolioSummary& summary);

    bool operator==(const OverviewModel&) const = default;
};

} // namespace tw::detail
