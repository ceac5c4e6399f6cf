// The Activity tab of a revenue account: today's takings so far (rolling its digits when they
// change) with the change against the same time yesterday, the hourly chart when the board has a
// full day of hours, and the feed of revenue events. It shows what the board holds and offers
// nothing to press; a republished board updates it in place.
#pragma once

#include <QWidget>

#ifndef Q_MOC_RUN
#include "Features/RevenueViews/RevenueActivityModel.hpp"
#include "Foundation/Date.hpp"
#include "Support/Portfolio/RevenueBoard.hpp"
#endif

#include <functional>
#include <optional>

namespace tw {

class HourlyChart;
class RevenueFeed;
class RollingNumber;

namespace detail {
class TokenLabel;
} // namespace detail

class RevenueActivityView : public QWidget {
    Q_OBJECT

public:
    explicit RevenueActivityView(RevenueBoard board, QWidget* parent = nullptr);
    ~RevenueActivityView() override;

    void setBoard(RevenueBoard board);
    const RevenueBoard& board() const { return board_; }
    // The source of "now" for the chart's hour and the feed's times; the current moment by default.
    void setClock(std::function<Date()> clock);

    // For tests.
    const RollingNumber& today() const { return *today_; }
    // The comparison row's figures; absent while the row is hidden.
    std::optional<RevenueActivityModel::Change> shownChange() const;
    const HourlyChart& chart() const { return *chart_; }
    const RevenueFeed& feed() const { return *feed_; }

private:
    class ChangeBadge;
    void apply();

    RevenueBoard board_;
    RollingNumber* today_;
    QWidget* changeRow_;
    ChangeBadge* badge_;
    HourlyChart* chart_;
    RevenueFeed* feed_;
};

} // namespace tw
