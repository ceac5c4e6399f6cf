// The day chart of money in and out over the spend window: money in grows up from a middle line in
// the success colour, money out down from it in the spend colour, one column per day, oldest left.
// It is 52 px tall, takes the width it is given and is read by assistive technologies as one element.
#pragma once

#include <QWidget>

#ifndef Q_MOC_RUN
#include "Support/Portfolio/PortfolioInsights.hpp"
#endif

#include <vector>

namespace tw {

class LedgerChart : public QWidget {
    Q_OBJECT

public:
    explicit LedgerChart(std::vector<PortfolioInsights::Day> days, QWidget* parent = nullptr);

    void setDays(std::vector<PortfolioInsights::Day> days);
    const std::vector<PortfolioInsights::Day>& days() const { return days_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<PortfolioInsights::Day> days_;
};

} // namespace tw
