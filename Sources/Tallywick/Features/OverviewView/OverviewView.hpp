// The popover's first screen: the spend-window segments, the warning badges, the money ledger (or
// "No spend reported"), the coverage note and the insights, a divider, then one row for the domain
// board when it holds anything and one row per account that is not a registrar. Everything is
// computed once per publish of the model (states, configuration, tag, window change) and the widgets
// update in place, rows kept by account id. While the model stores a new window the ledger group and
// the list show as placeholders that take no clicks; the window picker stays live.
#pragma once

#include <QWidget>

#ifndef Q_MOC_RUN
#include "Features/OverviewView/OverviewModel.hpp"
#include "Foundation/UUID.hpp"
#endif

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tw {

class AccountSummaryRow;
class AppModel;
class DomainsSummaryRow;
class InsightsView;
class LoadingRedaction;
class MoneyLedger;
class SpendWindow;
class WindowSegments;

namespace detail {
class TokenLabel;
} // namespace detail

class OverviewView : public QWidget {
    Q_OBJECT

public:
    // `onOpenWrapped`, when set, shows the recap banner at the top and runs when it is clicked.
    OverviewView(AppModel& model, std::function<void(const UUID&)> onSelect, std::function<void()> onOpenWrapped,
                 std::function<void()> onOpenDomains, QWidget* parent = nullptr);
    ~OverviewView() override;

    // What the overview shows now, as computed at the last publish.
    const detail::OverviewModel& shown() const { return *shown_; }

    WindowSegments& windowPicker() const { return *windowPicker_; }
    // The badges' counts and tooltips, in order.
    std::vector<std::pair<QString, QString>> badges() const;
    bool showsLedger() const;
    MoneyLedger& ledger() const { return *ledger_; }
    QString noSpendText() const;
    QString coverageText() const;
    InsightsView& insights() const { return *insights_; }
    LoadingRedaction& ledgerGroup() const { return *ledgerGroup_; }
    LoadingRedaction& list() const { return *list_; }
    bool showsDomainsRow() const;
    DomainsSummaryRow* domainsRow() const { return domainsRow_; }
    // The account rows in list order.
    std::vector<AccountSummaryRow*> rows() const;

    // Recomputes everything from the model; the model's signals call it.
    void republish();

private:
    struct Badge;
    void buildRollup(QWidget* rollup);
    void buildList(QWidget* content);
    void applyBadges();
    void applyRows();
    void pickWindow(const SpendWindow& window);

    AppModel& model_;
    std::function<void(const UUID&)> onSelect_;
    std::function<void()> onOpenWrapped_;
    std::function<void()> onOpenDomains_;
    std::unique_ptr<detail::OverviewModel> shown_;

    WindowSegments* windowPicker_ = nullptr;
    QWidget* warnings_ = nullptr;
    std::vector<std::unique_ptr<Badge>> badges_;
    LoadingRedaction* ledgerGroup_ = nullptr;
    MoneyLedger* ledger_ = nullptr;
    detail::TokenLabel* noSpend_ = nullptr;
    detail::TokenLabel* coverage_ = nullptr;
    InsightsView* insights_ = nullptr;
    LoadingRedaction* list_ = nullptr;
    QWidget* listContent_ = nullptr;
    DomainsSummaryRow* domainsRow_ = nullptr;
    std::map<std::string, AccountSummaryRow*> rowsByID_;
    std::vector<AccountSummaryRow*> rowOrder_;
};

} // namespace tw
