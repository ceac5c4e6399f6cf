// The popover's content area between the fixed bars: the overview, an account's detail with its
// tabs and card, or the domain board, chosen from the shell's navigation and the model's states. It
// holds no navigation of its own: the shell's selection, tab and board flag decide, and every
// action goes back to the application model or to the shell's callbacks. The views of the branch
// on screen live on across republishes and are updated in place, so what the user set inside them
// (a charted metric, a filter, a fold) stays; a new branch or a new account builds them afresh.
#pragma once

#include <QWidget>

#ifndef Q_MOC_RUN
#include "Features/PopoverView/AccountCard.hpp"
#include "Features/PopoverView/PopoverContentRules.hpp"
#include "Foundation/UUID.hpp"
#include "Support/Popover/AccountTab.hpp"
#endif

#include <functional>
#include <optional>

class QVBoxLayout;

namespace tw {

class AppModel;
class AccountTabs;
class DomainsView;
class OverviewView;
class ProjectsView;
class RevenueActivityView;
class RevenueMRRView;
class URL;
struct AccountState;
struct DomainRecord;

class PopoverContent : public QWidget {
    Q_OBJECT

public:
    // How the content moves the shell: every navigation goes through these.
    struct Navigation {
        std::function<void(const UUID&)> onSelect;
        std::function<void()> onOpenDomains;
        std::function<void(AccountTab)> onSelectTab;
        std::function<void()> onOpenSettings;
        std::function<void()> onOpenWrapped;
    };

    // `open` shows an address in the browser; the application's https-only opener by default.
    PopoverContent(AppModel& model, Navigation navigation, QWidget* parent = nullptr,
                   std::function<bool(const URL&)> open = {});
    ~PopoverContent() override;

    // The shell's state; the content follows it, and the model's states, at once.
    void setShellState(std::optional<UUID> selection, AccountTab tab, bool showsDomains);
    // For tests and the shell's creator: what the dashboard button hands its address to.
    void setOpener(std::function<bool(const URL&)> open);

    using Branch = PopoverContentRules::Branch;
    Branch branch() const { return branch_; }
    // The views on screen now; null when their branch or tab is not showing.
    OverviewView* overview() const;
    DomainsView* domains() const;
    // The tab bar of the open account, or null when it offers one tab or none is open.
    AccountTabs* tabBar() const;
    AccountCard* card() const;
    RevenueActivityView* activity() const;
    RevenueMRRView* mrr() const;
    ProjectsView* projects() const;
    // The tab whose view is on screen (the card for a tab the account does not offer).
    AccountTab shownTab() const { return shownTab_; }

private:
    struct Key {
        Branch branch = Branch::overview;
        std::optional<UUID> account;
        bool operator==(const Key&) const = default;
    };

    void apply();
    void enter(const Key& key);
    void applyDomains(const std::vector<AccountState>& states);
    void applyDetail(const AccountState& state);
    void showTab(const AccountState& state, const PopoverContentRules::Detail& detail);
    AccountCard::Inputs cardInputs(const AccountState& state);
    void openDashboard(const std::optional<std::string>& address) const;
    void acknowledge(const DomainRecord& domain, bool acknowledged);

    AppModel& model_;
    Navigation navigation_;
    std::function<bool(const URL&)> open_;
    std::optional<UUID> selection_;
    AccountTab tab_ = AccountTab::overview;
    bool showsDomains_ = false;

    QVBoxLayout* stack_;
    std::optional<Key> key_;
    Branch branch_ = Branch::overview;
    AccountTab shownTab_ = AccountTab::overview;
    // The branch on screen; its parts below are its children and go with it.
    QWidget* page_ = nullptr;
    OverviewView* overview_ = nullptr;
    DomainsView* domains_ = nullptr;
    AccountTabs* tabs_ = nullptr;
    AccountCard* card_ = nullptr;
    RevenueActivityView* activity_ = nullptr;
    RevenueMRRView* mrr_ = nullptr;
    ProjectsView* projects_ = nullptr;
    QVBoxLayout* detailStack_ = nullptr;
};

} // namespace tw
