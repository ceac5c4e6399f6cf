// Scenes of the account card at the popover's content width: a credit pool with its bar, extra
// windows and live activity; a revenue account with its metrics and one of them charted; a failure
// with a long error and both keychain notices; the spend panel during a window change; an account
// never fetched; and names too long for the title row. Built at the gallery's pinned moment.
#include "Scenes/Scenes.hpp"

#include "Features/PopoverView/AccountCard.hpp"
#include "Features/PopoverView/SpendPanel.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/TimeZone.hpp"
#include "GalleryModel.hpp"
#include "HostAPI/KeychainError.hpp"
#include "Providers/WooCommerce/WooCommerceDescriptor.hpp"
#include "Support/Catalogue/SampleData.hpp"

#include <QAbstractButton>
#include <QVBoxLayout>

#include <functional>

namespace tw::gallery {
namespace {

// The content area of the popover: 360 wide less its 12-pixel margins.
constexpr int contentWidth = 336;

// Runs a builder with the zone and the clock both overridden. The overrides end when the builder
// returns, so a time read later, while painting for example, no longer comes from them; whatever
// depends on the moment has to be worked out during the build.
QWidget* pinned(const std::function<QWidget*()>& build) {
    TimeZone::ScopedOverride zone("Europe/London");
    Clock::ScopedOverride clock(galleryNow());
    return build();
}

// Finds a sample account by its label and returns a copy the scene may change. An unknown label
// does not fail but yields the first sample, so renaming a sample quietly changes the scenes that
// ask for it. The fallback needs at least one sample to exist.
AccountState sampleState(std::string_view label) {
    for (const AccountState& state : SampleData::states(galleryNow())) {
        if (state.account.label == label) {
            return state;
        }
    }
    return SampleData::states(galleryNow()).front();
}

// The starting inputs of each card scene: callbacks that do nothing, and the week as the chosen
// window. It must run inside pinned, because the interval is measured from Date::now().
AccountCard::Inputs inputsFor(AccountState state) {
    AccountCard::Inputs inputs;
    inputs.state = std::move(state);
    inputs.onRefresh = [] {};
    inputs.onFix = [] {};
    inputs.onOpenDashboard = [] {};
    inputs.onGrantAccess = [] {};
    inputs.onSelectWindow = [](const SpendWindow&) {};
    // These three fields describe one window in three ways, so a scene that changes one must
    // change the others too, as onYesterday does.
    inputs.selectedWindow = SpendWindow::week();
    inputs.windowDays = 7;
    inputs.windowInterval = SpendWindow::week().interval(Date::now(), Calendar::tallywick());
    return inputs;
}

// The card on the Yesterday tab, its summary read for yesterday alone.
AccountCard::Inputs onYesterday(AccountState state) {
    const Calendar calendar = Calendar::tallywick();
    const SpendWindow yesterday = SpendWindow::yesterday(galleryNow(), calendar);
    const DateInterval interval = yesterday.interval(galleryNow(), calendar);
    // A state without a snapshot or without a summary passes through as it is. At the gallery's
    // moment, yesterday is 17 September.
    if (state.snapshot && state.snapshot->spendSummary) {
        state.snapshot->spendSummary = state.snapshot->spendSummary->forWindow(interval, galleryNow(), calendar);
    }
    // inputsFor has just set the week, so the window fields are replaced after it, not before.
    AccountCard::Inputs inputs = inputsFor(std::move(state));
    inputs.selectedWindow = yesterday;
    inputs.windowDays = 1;
    inputs.windowInterval = interval;
    return inputs;
}

// A store whose sales report has no days, as read for yesterday.
AccountState storeReport() {
    // Starts from a complete sample and replaces its descriptor, provider, label and snapshot; the
    // remaining fields stay those of the sample.
    AccountState state = sampleState("Stripe");
    state.descriptor = ProviderDescriptorSummary(WooCommerceDescriptor::descriptor());
    state.account.providerID = ProviderID::woocommerce;
    state.account.label = "EU store";
    // A fresh snapshot is filled instead of the sample's being edited, so none of the other
    // provider's figures remain.
    UsageSnapshot snapshot;
    snapshot.providerID = ProviderID::woocommerce;
    snapshot.used = 85;
    snapshot.unit = UsageUnit::usd;
    snapshot.fetchedAt = galleryNow().addingTimeInterval(-180);
    // The figures are written twice and must agree: 85 here and in `used` above, 3 in the order
    // text and in the metric.
    snapshot.spendSummary =
        SpendSummary(UsageUnit::usd, 0, 0, 85, 0, 1, "3 orders", "Volume", {},
                     "WooCommerce's own sales report, net of refunds", false, false, false, false, "EUR",
                     std::vector<SpendMetric>{{"orders", "Orders", 3, SpendMetric::Kind::count, std::nullopt}});
    state.snapshot = snapshot;
    return state;
}

// The card on the popover's ground, as the detail view shows it.
QWidget* stage(AccountCard* card) {
    // The stretch under the card takes any spare height, so the card stays at the top at its own
    // size. Adding the card to the layout makes the box its owner.
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
    layout->addStretch(1);
    return box;
}

// Rebuilds one sample as a pool of credits. The snapshot is dereferenced without a test, so the
// sample must carry one.
AccountState creditPool() {
    AccountState state = sampleState("Firecrawl");
    state.descriptor.dashboardURL = "https://www.firecrawl.dev/app/usage";
    UsageSnapshot& snapshot = *state.snapshot;
    snapshot.unit = UsageUnit::credits;
    // The three amounts have to add up: 81200 used and 18800 remaining make the limit of 100000.
    snapshot.used = 81200;
    snapshot.limit = 100000.0;
    snapshot.remaining = 18800.0;
    snapshot.resetsAt = Date::now().addingTimeInterval(4 * 86400 + 5 * 3600);
    snapshot.identity = AccountIdentity{};
    snapshot.identity->plan = "Creator";
    // The windows cover three cases: 42 of 100 is moderate, 96.4 of 100 is nearly full, and the
    // last has neither a limit nor a reset time.
    snapshot.extraWindows = {
        {"session", "Session", 42, 100.0, UsageUnit::percent, Date::now().addingTimeInterval(2 * 3600 + 12 * 60)},
        {"weekly", "Weekly", 96.4, 100.0, UsageUnit::percent, Date::now().addingTimeInterval(3 * 86400)},
        {"crawls", "Crawl jobs", 12345, std::nullopt, UsageUnit::credits, std::nullopt},
    };
    ProviderActivity live;
    live.isActive = true;
    live.detail = "2 crawls running";
    snapshot.activity = live;
    // Removes any summary the sample brought along, so the pool is not shown together with
    // spending.
    snapshot.spendSummary.reset();
    // The pool runs out 3 days 2 hours on, on 21 September at 14:00, ahead of the reset at 4 days
    // 5 hours, on 22 September at 17:00. Keep that order when changing either time, as this
    // projection means running out first.
    state.projection = Projection::exhaustsBeforeReset(Date::now().addingTimeInterval(3 * 86400 + 7200), 5800);
    return state;
}

// Clicks the button of the metric with this id, as a user would to chart it. Nothing happens if
// the card has no spend panel or no row has the id.
void pressMetric(AccountCard* card, const std::string& id) {
    SpendPanel* panel = card->spendPanel();
    if (panel == nullptr) {
        return;
    }
    const auto buttons = panel->metricButtons();
    for (size_t i = 0; i < buttons.size(); ++i) {
        // Buttons carry no id here, so they are matched to the model's rows by index; the panel
        // must keep both in the same order, with a row for each button.
        if (panel->model().metricRows[i].id == id) {
            buttons[i]->click();
        }
    }
}

} // namespace

// The builders registered here run later, when a scene is rendered, so pinned is called inside
// each lambda; wrapped around list.add it would have ended too early.
void addAccountCardScenes(SceneList& list) {
    list.add(
        "AccountCard", "credit", [] { return pinned([] { return stage(new AccountCard(inputsFor(creditPool()))); }); },
        contentWidth);

    list.add(
        "AccountCard", "spend",
        [] {
            return pinned([] {
                auto* card = new AccountCard(inputsFor(sampleState("Stripe")));
                // The sample must yield a windowed spend. Its metrics may be absent or empty, and
                // then nothing is pressed and the card is shown without a chart.
                if (const auto& metrics = card->model().windowedSpend->metrics; metrics && !metrics->empty()) {
                    pressMetric(card, metrics->front().id);
                }
                return stage(card);
            });
        },
        contentWidth);

    list.add(
        "AccountCard", "spendYesterday",
        [] { return pinned([] { return stage(new AccountCard(onYesterday(sampleState("Stripe")))); }); }, contentWidth);
    list.add(
        "AccountCard", "storeYesterday",
        [] { return pinned([] { return stage(new AccountCard(onYesterday(storeReport()))); }); }, contentWidth);

    list.add(
        "AccountCard", "error",
        [] {
            return pinned([] {
                AccountState state = sampleState("Codex");
                state.errorMessage =
                    "The keyring refused to read the stored key, so the balance above is from the last good "
                    "refresh. Unlock your keyring when it asks, then refresh.";
                // Needs a sample with a snapshot: this scene shows old figures next to the error,
                // unlike neverFetched, which removes them.
                state.snapshot->quotaNeedsApproval = true;
                // 3 hours 10 minutes back, so the last good fetch was at 08:50. inputsFor does not
                // derive staleness from this time, so the flag is set by hand below.
                state.snapshot->fetchedAt = Date::now().addingTimeInterval(-3 * 3600 - 600);
                auto inputs = inputsFor(state);
                inputs.stale = true;
                return stage(new AccountCard(inputs));
            });
        },
        contentWidth);

    list.add(
        "AccountCard", "loading",
        [] {
            return pinned([] {
                auto inputs = inputsFor(sampleState("Claude Code"));
                // The sample's figures are left in place; the flag is all that separates this card
                // from a settled one.
                inputs.isChangingWindow = true;
                return stage(new AccountCard(inputs));
            });
        },
        contentWidth);

    list.add(
        "AccountCard", "neverFetched",
        [] {
            return pinned([] {
                AccountState state = sampleState("Vast.ai");
                // An absent snapshot, not one filled with zeros, stands for an account that was
                // never fetched.
                state.snapshot.reset();
                state.needsUserAction = true;
                state.errorMessage = "No API key is stored for this account.";
                return stage(new AccountCard(inputsFor(state)));
            });
        },
        contentWidth);

    // The key is safe in a keyring that is not running: the card gives the keyring's step and a
    // retry, never a paste.
    list.add(
        "AccountCard", "noKeyring",
        [] {
            return pinned([] {
                AccountState state = sampleState("fal");
                state.snapshot.reset();
                // The text comes from the error type itself, so the scene follows any change to
                // its wording. Unlike neverFetched, needsUserAction is left as the sample has it.
                state.errorMessage = KeychainError::unexpectedStatus(-25291).what();
                return stage(new AccountCard(inputsFor(state)));
            });
        },
        contentWidth);

    list.add(
        "AccountCard", "longNames",
        [] {
            return pinned([] {
                AccountState state = creditPool();
                state.account.label = "Northwind Traders production crawl pipeline";
                state.descriptor.displayName = "Firecrawl Enterprise Workspace";
                // The front entry is the session window that creditPool puts first; the list must
                // not be empty here.
                state.snapshot->extraWindows.front().title = "Concurrent browser sessions";
                // 26 hours back is 10:00 on 17 September, so the age spans more than a day.
                state.snapshot->fetchedAt = Date::now().addingTimeInterval(-26 * 3600);
                auto inputs = inputsFor(state);
                inputs.stale = true;
                return stage(new AccountCard(inputs));
            });
        },
        contentWidth);
}

} // namespace tw::gallery
