// The closing block of the overview's rollup: the day chart of money in and out (when there is money
// on a series of at least two days) and up to three one-line findings, each with a tinted symbol.
// It holds no model; a new set of insights updates it in place.
#pragma once

#include <QColor>
#include <QWidget>

#ifndef Q_MOC_RUN
#include "Features/InsightsView/InsightWording.hpp"
#include "Support/Portfolio/PortfolioInsights.hpp"
#endif

#include <vector>

namespace tw {

class LedgerChart;

namespace detail {
class ElidedLabel;
} // namespace detail

class InsightsView : public QWidget {
    Q_OBJECT

public:
    // `rows` are the insights' wordings, in the insights' order.
    InsightsView(const PortfolioInsights& insights, std::vector<detail::InsightWording> rows,
                 QWidget* parent = nullptr);

    void setInsights(const PortfolioInsights& insights, std::vector<detail::InsightWording> rows);

    // The one colour of money out in these views: the chart's lower bars and a falling revenue.
    static QColor spendColor();

    bool showsChart() const;
    LedgerChart& chart() const { return *chart_; }
    QStringList sentences() const;

private:
    struct Row {
        QWidget* box = nullptr;
        QWidget* symbol = nullptr;
        detail::ElidedLabel* sentence = nullptr;
    };

    LedgerChart* chart_;
    std::vector<Row> rows_;
    std::vector<detail::InsightWording> wordings_;
};

} // namespace tw
