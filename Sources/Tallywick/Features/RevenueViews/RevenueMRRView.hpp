// The MRR tab of a revenue account: a card with the monthly recurring revenue and the active
// subscriptions beside a card with the net new MRR of the spend window and its movement line, then
// the feed of subscription events. It offers nothing to press; a new board or window title updates
// it in place.
#pragma once

#include <QWidget>

#ifndef Q_MOC_RUN
#include "Features/RevenueViews/RevenueMRRModel.hpp"
#include "Support/Portfolio/RevenueBoard.hpp"
#endif

#include <functional>
#include <string>

namespace tw {

class RevenueFeed;

class RevenueMRRView : public QWidget {
    Q_OBJECT

public:
    RevenueMRRView(RevenueBoard board, std::string windowTitle, QWidget* parent = nullptr);
    ~RevenueMRRView() override;

    void setBoard(RevenueBoard board, std::string windowTitle);
    // The source of "now" for the feed's times; the current moment by default.
    void setClock(std::function<Date()> clock);

    // For tests: the two cards as shown, and the subscription feed.
    RevenueMRRModel::Card mrrCard() const;
    RevenueMRRModel::Card netNewCard() const;
    const RevenueFeed& feed() const { return *feed_; }

private:
    class FigureCard;
    void apply();

    RevenueBoard board_;
    std::string windowTitle_;
    FigureCard* mrr_;
    FigureCard* netNew_;
    RevenueFeed* feed_;
};

} // namespace tw
