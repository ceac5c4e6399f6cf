// The popover content: the branch on screen, the detail's tabs over the card or a tab's view, and
// every card and board action turned into a call on the model.
#include "Features/PopoverView/PopoverContent.hpp"

#include "Features/DomainsView/DomainsView.hpp"
#include "Features/OverviewView/OverviewView.hpp"
#include "Features/PopoverView/PopoverShellRules.hpp"
#include "Features/ProjectsView/ProjectsView.hpp"
#include "Features/RevenueViews/AccountTabs.hpp"
#include "Features/RevenueViews/RevenueActivityView.hpp"
#include "Features/RevenueViews/RevenueMRRView.hpp"
#include "Foundation/Calendar.hpp"
#include "Model/AppModel.hpp"
#include "OpenExternalURL.hpp"

#include <QVBoxLayout>

#include <utility>

namespace tw {
namespace {

// The model's asynchronous actions start on the next turn of the event loop and the view returns at
// once; the model's published values bring their effect back. They run as long as the model lives,
// whatever became of the view that asked.
void soon(AppModel& model, std::function<void(AppModel&)> action) {
    QMetaObject::invokeMethod(
        &model, [model = &model, action = std::move(action)] { action(*model); }, Qt::QueuedConnection);
}

template <class T> T* shownOrNull(T* view) {
    return view != nullptr && !view->isHidden() ? view : nullptr;
}

} // namespace

PopoverContent::PopoverContent(AppModel& model, Navigation navigation, QWidget* parent,
                               std::function<bool(const URL&)> open)
    : QWidget(parent)
    , model_(model)
    , navigation_(std::move(navigation))
    , open_(open ? std::move(open) : std::function<bool(const URL&)>(openExternalURL))
    , stack_(new QVBoxLayout(this)) {
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(0);
    connect(&model_, &AppModel::statesChanged, this, &PopoverContent::apply);
    connect(&model_, &AppModel::configChanged, this, &PopoverContent::apply);
    connect(&model_, &AppModel::activeTagChanged, this, &PopoverContent::apply);
    connect(&model_, &AppModel::isChangingWindowChanged, this, &PopoverContent::apply);
    apply();
}

PopoverContent::~PopoverContent() = default;

void PopoverContent::setShellState(std::optional<UUID> selection, AccountTab tab, bool showsDomains) {
    // The model's own changes reach the content directly; only a new navigation redraws it here.
    if (key_ && selection == selection_ && tab == tab_ && showsDomains == showsDomains_) {
        return;
    }
    selection_ = std::move(selection);
    tab_ = tab;
    showsDomains_ = showsDomains;
    apply();
}

void PopoverContent::setOpener(std::function<bool(const URL&)> open) {
    open_ = open ? std::move(open) : std::function<bool(const URL&)>(openExternalURL);
}

OverviewView* PopoverContent::overview() const {
    return shownOrNull(overview_);
}

DomainsView* PopoverContent::domains() const {
    return shownOrNull(domains_);
}

AccountTabs* PopoverContent::tabBar() const {
    return shownOrNull(tabs_);
}

AccountCard* PopoverContent::card() const {
    return shownOrNull(card_);
}

RevenueActivityView* PopoverContent::activity() const {
    return shownOrNull(activity_);
}

RevenueMRRView* PopoverContent::mrr() const {
    return shownOrNull(mrr_);
}

ProjectsView* PopoverContent::projects() const {
    return shownOrNull(projects_);
}

void PopoverContent::apply() {
    const std::vector<AccountState> states = model_.filtered(model_.menuBarStates());
    const std::optional<AccountState> detail = PopoverShellRules::detailState(states, selection_);
    branch_ = PopoverContentRules::branch(showsDomains_, detail);
    Key key{branch_, std::nullopt};
    if (branch_ == Branch::registrarDomains || branch_ == Branch::detail) {
        key.account = detail->id();
    }
    if (key_ != key) {
        enter(key);
    }
    switch (branch_) {
    case Branch::overview:
        // The overview follows the model's signals itself.
        break;
    case Branch::allDomains:
        applyDomains(states);
        break;
    case Branch::registrarDomains:
        applyDomains({*detail});
        break;
    case Branch::detail:
        applyDetail(*detail);
        break;
    }
}

void PopoverContent::enter(const Key& key) {
    // The old branch may be the sender of the click that brought the new one: it goes on the next
    // turn of the event loop, out of sight and out of the layout at once.
    if (page_ != nullptr) {
        stack_->removeWidget(page_);
        page_->hide();
        page_->deleteLater();
    }
    page_ = nullptr;
    overview_ = nullptr;
    domains_ = nullptr;
    tabs_ = nullptr;
    card_ = nullptr;
    activity_ = nullptr;
    mrr_ = nullptr;
    projects_ = nullptr;
    detailStack_ = nullptr;
    key_ = key;

    switch (key.branch) {
    case Branch::overview:
        overview_ = new OverviewView(
            model_,
            [this](const UUID& id) {
                if (navigation_.onSelect) {
                    navigation_.onSelect(id);
                }
            },
            navigation_.onOpenWrapped,
            [this] {
                if (navigation_.onOpenDomains) {
                    navigation_.onOpenDomains();
                }
            });
        page_ = overview_;
        break;
    case Branch::allDomains:
    case Branch::registrarDomains:
        domains_ = new DomainsView(
            DomainBoard{},
            [this] {
                if (navigation_.onOpenSettings) {
                    navigation_.onOpenSettings();
                }
            },
            [this](const DomainRecord& domain, bool acknowledged) { acknowledge(domain, acknowledged); });
        page_ = domains_;
        break;
    case Branch::detail: {
        page_ = new QWidget;
        detailStack_ = new QVBoxLayout(page_);
        detailStack_->setContentsMargins(0, 0, 0, 0);
        detailStack_->setSpacing(12);
        tabs_ = new AccountTabs({AccountTab::overview}, AccountTab::overview, [this](AccountTab tab) {
            if (navigation_.onSelectTab) {
                navigation_.onSelectTab(tab);
            }
        });
        tabs_->hide();
        detailStack_->addWidget(tabs_);
        break;
    }
    }
    page_->setObjectName(QStringLiteral("contentPage"));
    stack_->addWidget(page_);
    // Shown now rather than on the next turn of the event loop, so the popover measures it at once.
    page_->show();
}

void PopoverContent::applyDomains(const std::vector<AccountState>& states) {
    domains_->setBoard(PopoverContentRules::board(states, model_.config()));
}

void PopoverContent::applyDetail(const AccountState& state) {
    const auto detail = PopoverContentRules::detail(state, tab_, model_.spendWindowInterval(), Calendar::tallywick());
    tabs_->setTabs(detail.tabs);
    tabs_->setSelection(detail.shown);
    tabs_->setVisible(detail.showsTabBar());
    showTab(state, detail);
}

void PopoverContent::showTab(const AccountState& state, const PopoverContentRules::Detail& detail) {
    shownTab_ = detail.shown;
    // Each tab's view is made the first time it shows and kept while the account stays open, so
    // flipping tabs keeps what was chosen inside them; only the view on screen is redrawn.
    const auto place = [this](QWidget* view) {
        view->setParent(page_);
        detailStack_->addWidget(view);
    };
    switch (detail.shown) {
    case AccountTab::overview:
        if (card_ == nullptr) {
            card_ = new AccountCard(cardInputs(state));
            place(card_);
        } else {
            card_->setInputs(cardInputs(state));
        }
        break;
    case AccountTab::activity:
        if (activity_ == nullptr) {
            activity_ = new RevenueActivityView(detail.board);
            place(activity_);
        } else {
            activity_->setBoard(detail.board);
        }
        break;
    case AccountTab::mrr:
        if (mrr_ == nullptr) {
            mrr_ = new RevenueMRRView(detail.board, model_.spendWindowTitle());
            place(mrr_);
        } else {
            mrr_->setBoard(detail.board, model_.spendWindowTitle());
        }
        break;
    case AccountTab::projects:
        if (projects_ == nullptr) {
            projects_ = new ProjectsView(model_, detail.projects);
            place(projects_);
        } else {
            projects_->setProjects(detail.projects);
        }
        break;
    }
    const std::pair<QWidget*, AccountTab> views[] = {
        {card_, AccountTab::overview},
        {activity_, AccountTab::activity},
        {mrr_, AccountTab::mrr},
        {projects_, AccountTab::projects},
    };
    for (const auto& [view, tab] : views) {
        if (view != nullptr) {
            view->setVisible(tab == detail.shown);
        }
    }
}

AccountCard::Inputs PopoverContent::cardInputs(const AccountState& state) {
    const AppConfig& config = model_.config();
    AccountCard::Inputs inputs;
    inputs.state = state;
    inputs.stale = model_.isStale(state);
    inputs.relativeResets = config.display.relativeResetTimes;
    const UUID id = state.id();
    // While sample data shows, the model turns this into a refresh of every account.
    inputs.onRefresh = [this, id] { soon(model_, [id](AppModel& model) { model.refreshAccount(id); }); };
    inputs.onFix = [this] {
        if (navigation_.onOpenSettings) {
            navigation_.onOpenSettings();
        }
    };
    inputs.onOpenDashboard = [this, address = state.descriptor.dashboardURL] { openDashboard(address); };
    // The model does nothing here while sample data shows.
    inputs.onGrantAccess = [this, id] { soon(model_, [id](AppModel& model) { model.grantKeychainAccess(id); }); };
    inputs.windowDays = model_.spendWindowDays();
    inputs.windowInterval = model_.spendWindowInterval();
    inputs.selectedWindow = config.display.spendWindow;
    inputs.onSelectWindow = [this](const SpendWindow& window) {
        soon(model_, [window](AppModel& model) { model.setSpendWindow(window); });
    };
    inputs.isChangingWindow = model_.isChangingWindow();
    return inputs;
}

void PopoverContent::openDashboard(const std::optional<std::string>& address) const {
    if (const std::optional<URL> url = PopoverContentRules::dashboardAddress(address)) {
        open_(*url);
    }
}

void PopoverContent::acknowledge(const DomainRecord& domain, bool acknowledged) {
    // Only the key travels: the board is rebuilt from the stored set when the model publishes it.
    soon(model_, [key = domain.acknowledgementKey(), acknowledged](AppModel& model) {
        model.updateConfig(
            [key, acknowledged](AppConfig& config) { PopoverContentRules::acknowledge(config, key, acknowledged); });
    });
}

} // namespace tw
