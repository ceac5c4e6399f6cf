// The popover's content area between the fixed bars: the overview, an account's detail with its
// tabs, or the domain board, chosen from the shell's navigation. For now it shows a plain list of
// the filtered accounts (a click opens one), a row for the domain board, and for an open account its
// tab bar and a short summary; the full overview, card and boards take its place later.
#pragma once

#include <QWidget>

#ifndef Q_MOC_RUN
#include "Foundation/UUID.hpp"
#include "Support/Popover/AccountTab.hpp"
#endif

#include <functional>
#include <optional>

class QVBoxLayout;

namespace tw {

class AppModel;
struct AccountState;
class AccountTabs;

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

    PopoverContent(AppModel& model, Navigation navigation, QWidget* parent = nullptr);

    // The shell's state; the content follows it, and the model's states, at once.
    void setShellState(std::optional<UUID> selection, AccountTab tab, bool showsDomains);

    // The tab bar of the open account, or null when it offers one tab or none is open.
    AccountTabs* tabBar() const { return tabs_; }

private:
    void rebuild();
    void addOverview();
    void addDetail(const AccountState& state);
    void addDomains();

    AppModel& model_;
    Navigation navigation_;
    std::optional<UUID> selection_;
    AccountTab tab_ = AccountTab::overview;
    bool showsDomains_ = false;
    QVBoxLayout* stack_;
    AccountTabs* tabs_ = nullptr;
    // Between taking the rows down and putting them up again: the bar that may be reused.
    AccountTabs* keptTabs_ = nullptr;
    std::optional<UUID> tabsAccount_;
};

} // namespace tw
