// Spend panel rules: cells by side and by what the summary reports, the charted series, the
// breakdown and the footnote.
#include "Features/PopoverView/SpendPanelModel.hpp"

#include "Foundation/DateFormatter.hpp"
#include "Support/Model/Formatting.hpp"

#include <cmath>

namespace tw {
namespace {

std::string windowCount(const SpendSummary& spend) {
    return std::to_string(spend.windowDays);
}

std::string dayLabel(Date day, const Calendar& calendar) {
    return DateFormatter::userTemplate("dMMM", calendar.timeZone()).string(day);
}

std::string singleCellLabel(LedgerSide side) {
    switch (side) {
    case LedgerSide::revenue:
        return "Revenue";
    case LedgerSide::traffic:
        return "Visitors";
    case LedgerSide::cost:
    case LedgerSide::domains:
        return "Spent";
    }
    return "Spent";
}

// The first cell falls back in steps: today's value, then the latest day in the series under its
// own date, then "Today" with "not reported". The second cell holds the window's total, labelled
// "30d in" for revenue and "30d total" for the other sides when the window is 30 days.
std::vector<SpendPanelModel::Cell> firstRow(const SpendSummary& spend, LedgerSide side, const Calendar& calendar) {
    SpendPanelModel::Cell current{"Today", "not reported", true};
    if (spend.reportsToday) {
        current.value = Formatting::money(spend.todayValue, spend);
    } else if (const DailySpend* latest = SpendPanelModel::latestReportedDay(spend, calendar)) {
        current.label = dayLabel(latest->day, calendar);
        current.value = Formatting::money(latest->value, spend);
    }
    const std::string totalLabel = windowCount(spend) + (side == LedgerSide::revenue ? "d in" : "d total");
    return {current, {totalLabel, Formatting::money(spend.windowValue, spend), true}};
}

std::vector<SpendPanelModel::Cell> secondRow(const SpendSummary& spend, LedgerSide side) {
    std::vector<SpendPanelModel::Cell> cells;
    // Token counts take the place of the money cells below. Without a figure for today the row
    // shrinks to the one window cell.
    if (spend.reportsTokens) {
        if (spend.reportsToday) {
            cells.push_back({"Today's tokens", Formatting::compact(static_cast<double>(spend.todayTokens)), false});
        }
        cells.push_back(
            {windowCount(spend) + "d tokens", Formatting::compact(static_cast<double>(spend.windowTokens)), false});
        return cells;
    }
    cells.push_back({"Per day", Formatting::money(spend.averagePerDay(), spend), false});
    // An empty series says "not reported" instead of showing a peak that no day had.
    cells.push_back({side == LedgerSide::cost ? "Busiest day" : "Best day",
                     spend.daily.empty() ? "not reported" : Formatting::money(spend.peakDailyValue(), spend), false});
    return cells;
}

double peakOf(const std::vector<DailySpend>& daily) {
    if (daily.empty()) {
        return 0;
    }
    // Starting from the first value instead of 0 keeps the peak right when all values are
    // negative: -5 and -2 give -2.
    double peak = daily.front().value;
    for (const auto& day : daily) {
        if (day.value > peak) {
            peak = day.value;
        }
    }
    return peak;
}

SpendPanelModel::Chart chartOf(const SpendSummary& spend, const SpendMetric* metric) {
    SpendPanelModel::Chart chart;
    chart.currency = spend.currencyCode;
    chart.unit = spend.unit;
    if (metric == nullptr) {
        chart.daily = spend.daily;
        chart.label = Formatting::money(peakOf(chart.daily), spend);
        return chart;
    }
    chart.daily.reserve(spend.daily.size());
    for (const auto& day : spend.daily) {
        // A day without this metric still gets an entry, with value 0, so the chart has the same
        // days as the headline series. Negative amounts are charted by size: -3 becomes 3.
        double value = 0;
        if (day.metrics) {
            if (auto found = day.metrics->find(metric->id); found != day.metrics->end()) {
                value = std::fabs(found->second);
            }
        }
        chart.daily.push_back(DailySpend{day.day, value, 0, std::nullopt});
    }
    if (metric->kind == SpendMetric::Kind::count) {
        chart.unit = UsageUnit::requests;
    }
    // The formatter takes a whole metric, so a copy carries the daily peak in place of the
    // metric's value, with ratioOf cleared. The caller's metric stays untouched.
    SpendMetric peak = *metric;
    peak.value = peakOf(chart.daily);
    peak.ratioOf.reset();
    chart.label = metric->title + " \u00B7 peak " + Formatting::metric(peak, spend);
    return chart;
}

std::string footnoteOf(const SpendSummary& spend) {
    std::string text =
        spend.isEstimate ? "Estimated from " + spend.source + ". Not a bill." : "Reported by " + spend.source + ".";
    if (spend.isApproximate) {
        text += " Some rates matched by family.";
    }
    return text;
}

} // namespace

// The series need not be sorted. Entries are compared by the start of their day, and of several on
// the same day the first one wins because the comparison is strict. The result points into
// spend.daily and is valid as long as that is; it is null for an empty series.
const DailySpend* SpendPanelModel::latestReportedDay(const SpendSummary& spend, const Calendar& calendar) {
    const auto dayOf = [&](Date date) { return calendar.startOfDay(date).value_or(date); };
    const DailySpend* latest = nullptr;
    Date latestDay;
    for (const auto& entry : spend.daily) {
        const Date day = dayOf(entry.day);
        if (latest == nullptr || latestDay < day) {
            latest = &entry;
            latestDay = day;
        }
    }
    return latest;
}

// Null means that the headline is charted: nothing was chosen, the summary has no metrics, or the
// chosen one is gone or has no series to chart. The result points into spend.metrics.
const SpendMetric* SpendPanelModel::chartedMetric(const SpendSummary& spend,
                                                  const std::optional<std::string>& chartedMetricID) {
    if (!chartedMetricID || !spend.metrics) {
        return nullptr;
    }
    for (const auto& metric : *spend.metrics) {
        if (metric.id == *chartedMetricID && metric.isCharted(spend.daily)) {
            return &metric;
        }
    }
    return nullptr;
}

// Works out the next choice without storing it. With "a" charted, pressing "b" gives "b", and
// pressing "b" again gives no id, which brings the headline back.
std::optional<std::string> SpendPanelModel::toggled(const std::optional<std::string>& chartedMetricID,
                                                    const MetricRow& row) {
    if (!row.chartable) {
        return chartedMetricID;
    }
    if (row.charted) {
        return std::nullopt;
    }
    return row.id;
}

SpendPanelModel SpendPanelModel::make(const SpendSummary& spend, LedgerSide side,
                                      const std::optional<std::string>& chartedMetricID, const Calendar& calendar) {
    SpendPanelModel model;
    // For a single day without tokens, one cell with the window's value is enough. With tokens
    // both rows are built even for one day.
    if (spend.windowDays == 1 && !spend.reportsTokens) {
        model.cellRows.push_back({{singleCellLabel(side), Formatting::money(spend.windowValue, spend), true}});
    } else {
        model.cellRows.push_back(firstRow(spend, side, calendar));
        model.cellRows.push_back(secondRow(spend, side));
    }

    // One day makes no chart. The rows below use the same condition, so none of them offers a
    // chart that could not be shown.
    const bool enoughDays = spend.daily.size() >= 2;
    if (enoughDays) {
        model.chart = chartOf(spend, chartedMetric(spend, chartedMetricID));
    }

    if (spend.metrics && !spend.metrics->empty()) {
        // A one-day window gets its rows without a header.
        if (spend.windowDays >= 2) {
            model.breakdownHeader = "Last " + windowCount(spend) + " days";
        }
        const auto& metrics = *spend.metrics;
        for (size_t index = 0; index < metrics.size(); ++index) {
            const SpendMetric& metric = metrics[index];
            MetricRow row;
            row.id = metric.id;
            row.title = metric.title;
            row.value = Formatting::metric(metric, spend);
            row.chartable = enoughDays && metric.isCharted(spend.daily);
            // Requiring chartable keeps a remembered id from highlighting a row whose series is
            // missing, in line with chartedMetric, which then falls back to the headline.
            row.charted = row.chartable && chartedMetricID == metric.id;
            if (row.chartable) {
                row.tooltip = row.charted ? "Chart the headline again" : "Chart " + metric.title + " by day";
            }
            // By position, so a provider that repeats the last id still gets a divider between rows.
            row.dividerAfter = index + 1 < metrics.size();
            model.metricRows.push_back(std::move(row));
        }
    }

    if (spend.topLabel) {
        model.topLabelLine = spend.topLabelTitle + ": " + *spend.topLabel;
    }
    model.footnote = footnoteOf(spend);
    return model;
}

} // namespace tw
