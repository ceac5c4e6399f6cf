// What the spend panel shows for one summary, decided without a display: the metric cells, the
// charted series with its unit and peak label, the breakdown rows with their chart toggles and
// tooltips, and the footnote. Which metric is charted is the panel's own choice, passed in.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Providers/LedgerSide.hpp"
#include "Providers/UsageUnit.hpp"
#include "Support/Model/DailySpend.hpp"
#include "Support/Model/SpendMetric.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tw {

struct SpendPanelModel {
    struct Cell {
        std::string label;
        std::string value;
        bool emphasis = false;
        bool operator==(const Cell&) const = default;
    };

    struct Chart {
        std::vector<DailySpend> daily;
        UsageUnit unit = UsageUnit::usd;
        std::string currency;
        // Laid over the chart's top-trailing corner.
        std::string label;
        bool operator==(const Chart&) const = default;
    };

    struct MetricRow {
        std::string id;
        std::string title;
        std::string value;
        bool chartable = false;
        bool charted = false;
        // Empty when pressing the row does nothing.
        std::string tooltip;
        bool dividerAfter = false;
        bool operator==(const MetricRow&) const = default;
    };

    // One row with one emphasised cell, or two rows.
    std::vector<std::vector<Cell>> cellRows;
    // Absent below two days.
    std::optional<Chart> chart;
    // "Last 30 days" above the breakdown, from two days on.
    std::optional<std::string> breakdownHeader;
    std::vector<MetricRow> metricRows;
    std::optional<std::string> topLabelLine;
    std::string footnote;

    // `calendar` gives the zone in which a reported day is named ("12 Mar" in the user's locale).
    static SpendPanelModel make(const SpendSummary& spend, LedgerSide side,
                                const std::optional<std::string>& chartedMetricID, const Calendar& calendar);

    // The entry with the latest calendar day; among entries of the same day the first one.
    static const DailySpend* latestReportedDay(const SpendSummary& spend, const Calendar& calendar);
    // The metric the chart follows: the first with the chosen id that can be charted over the series.
    static const SpendMetric* chartedMetric(const SpendSummary& spend,
                                            const std::optional<std::string>& chartedMetricID);
    // The choice after pressing `row`: a charted row gives the headline back, another chartable row
    // takes over the chart, and a row that cannot be charted changes nothing.
    static std::optional<std::string> toggled(const std::optional<std::string>& chartedMetricID, const MetricRow& row);

    bool operator==(const SpendPanelModel&) const = default;
};

} // namespace tw
