// Scenes of the settings window: the window on its accounts pane (sample accounts, none at all, a tag
// filter, a failed action), the account cards in each status, and the revenue-alert and screenshot
// groups.
#include "Scenes/Scenes.hpp"

#include "Config/SpendWindow.hpp"
#include "Features/Settings/AccountSettingsCard.hpp"
#include "Features/Settings/RevenueAlertGroup.hpp"
#include "Features/Settings/SampleDataGroup.hpp"
#include "Features/Settings/SettingsView.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "GalleryModel.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Support/Catalogue/SampleData.hpp"

#include <QVBoxLayout>

namespace tw::gallery {
namespace {

// The config and the states both come from the sample data, and the states are built from the
// gallery's moment, so a reading's age comes out the same on each run. Callers change the returned
// copy before handing it to window(), as the tag filter and failed action scenes do.
AppModel::Preview sampleAccounts() {
    AppModel::Preview preview;
    preview.config = SampleData::config(DisplaySettings{}, {});
    preview.states = SampleData::states(galleryNow());
    return preview;
}

QWidget* window(AppModel::Preview preview) {
    // The cards word their ages against the clock, so it reads the gallery's moment while they build.
    const Clock::ScopedOverride pinned(galleryNow());
    AppModel* model = previewModel(std::move(preview));
    auto* view = new SettingsView(*model);
    // The view holds on to the model it was given by reference, so the model becomes its child: it
    // stays alive while the view is shown and is deleted along with it.
    model->setParent(view);
    return view;
}

// Starts a card's state with just a descriptor, a provider id and a label, and leaves the reading,
// the error and the flags for cardStates() to fill in. The provider must be in the manifest,
// because the lookup's result is dereferenced without a check.
AccountState account(ProviderID provider, std::string label) {
    const ProviderDescriptor& descriptor = *ProviderManifest::descriptor(provider);
    AccountState state;
    state.descriptor = ProviderDescriptorSummary(descriptor);
    state.account.providerID = descriptor.id;
    state.account.label = std::move(label);
    return state;
}

// Counts the fetch time back from the gallery's moment, so 4 minutes ago becomes -240 seconds. A
// limit of nullopt leaves the reading with nothing to be measured against, as for the balance and
// the money figures below.
UsageSnapshot reading(double used, std::optional<double> limit, UsageUnit unit, double minutesAgo) {
    UsageSnapshot snapshot;
    snapshot.used = used;
    snapshot.limit = limit;
    snapshot.unit = unit;
    snapshot.fetchedAt = galleryNow().addingTimeInterval(-60 * minutesAgo);
    return snapshot;
}

// The order here is part of the contract with cards(), which marks the state at index 4 as stale.
// Add new states after the Railway one, or change that index too.
std::vector<AccountState> cardStates() {
    std::vector<AccountState> out;
    AccountState connected = account(ProviderID::openaiPlatform, "Acme OpenAI");
    connected.account.clientGroup = "Acme";
    connected.account.tags = {"Acme", "Retainer"};
    connected.snapshot = reading(42, 100, UsageUnit::percent, 4);
    out.push_back(connected);

    AccountState warning = account(ProviderID::anthropicAdmin, "Anthropic");
    warning.snapshot = reading(81.2, 100, UsageUnit::percent, 12);
    out.push_back(warning);

    AccountState balance = account(ProviderID::openrouter, "Studio credits");
    balance.snapshot = reading(0, std::nullopt, UsageUnit::usd, 30);
    // reading() has no parameter for what is left, so the balance is set afterwards: nothing used,
    // no limit and 18.4 remaining.
    balance.snapshot->remaining = 18.4;
    out.push_back(balance);

    AccountState needsUser = account(ProviderID::poe, "Poe points");
    needsUser.snapshot = reading(97, 100, UsageUnit::percent, 300);
    needsUser.needsUserAction = true;
    needsUser.errorMessage = "The key was rejected (401). Paste a new key in Edit.";
    out.push_back(needsUser);

    AccountState stale = account(ProviderID::railway, "Railway team");
    // 60 * 26 minutes is 26 hours, which agrees with the message below saying that the figures are
    // more than a day old. The age alone does not set the card's stale flag; cards() does that by
    // position.
    stale.snapshot = reading(12, std::nullopt, UsageUnit::usd, 60 * 26);
    stale.errorMessage = "The service did not answer in time. The figures shown are from the last good read, "
                         "which is more than a day old now.";
    out.push_back(stale);

    // Has neither a reading nor an error, which is the state of an account before its first
    // result.
    AccountState waiting = account(ProviderID::plausible, "Marketing site");
    waiting.account.tags = {"Web"};
    out.push_back(waiting);

    // Combines a disabled account with a reading of 96 out of 100 and an error, so one card shows
    // how the three are presented together.
    AccountState paused = account(ProviderID::twilio, "Old client");
    paused.account.enabled = false;
    paused.snapshot = reading(96, 100, UsageUnit::percent, 90);
    paused.errorMessage = "Rate limited; will try again later.";
    out.push_back(paused);

    // A provider this build lists by name only: its card says so instead of the fetch's error.
    AccountState listed = account(ProviderID::elevenlabs, "Voices");
    listed.errorMessage = "ElevenLabs: no strategy produced a result";
    out.push_back(listed);

    // A store whose sales report has no days: the card gives the window's net sales over its span.
    AccountState store = account(ProviderID::woocommerce, "EU store");
    // The amount appears twice, as the snapshot's used figure and inside the summary, and the two
    // should be changed together. The snapshot's unit stays UsageUnit::usd while the summary names
    // EUR, so this card covers a store that sells in another currency.
    store.snapshot = reading(1100.5, std::nullopt, UsageUnit::usd, 3);
    store.snapshot->spendSummary = SpendSummary(UsageUnit::usd, 0, 0, 1100.5, 0, 30, "27 orders", "Volume", {},
                                                "the store's sales report", false, false, false, false, "EUR");
    out.push_back(store);

    // The same report read for yesterday alone: the card names its day, not today.
    AccountState yesterday = account(ProviderID::woocommerce, "US store");
    yesterday.snapshot = reading(85, std::nullopt, UsageUnit::usd, 3);
    const Calendar calendar = Calendar::tallywick();
    // Inside this function the name hides the window() function above. The window is resolved with
    // the same moment and calendar that forWindow() receives below, so both steps agree on which
    // day yesterday is.
    const SpendWindow window = SpendWindow::yesterday(galleryNow(), calendar);
    yesterday.snapshot->spendSummary = SpendSummary(UsageUnit::usd, 0, 0, 85, 0, 1, "3 orders", "Volume", {},
                                                    "the store's sales report", false, false, false, false, "USD")
                                           .forWindow(window.interval(galleryNow(), calendar), galleryNow(), calendar);
    out.push_back(yesterday);
    return out;
}

// Stacks one card for each state from cardStates(). Unlike window() it does not override the
// clock; the gallery's moment reaches each card through its inputs instead.
QWidget* cards() {
    auto* column = new QWidget;
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    const std::vector<AccountState> states = cardStates();
    for (std::size_t index = 0; index < states.size(); ++index) {
        auto* card = new AccountSettingsCard({}, column);
        AccountSettingsCard::Inputs inputs;
        inputs.state = states[index];
        // Index 4 is the Railway account, the fifth state pushed by cardStates().
        inputs.stale = index == 4;
        // The first flag is false for the first card and the second is false for the last: with
        // ten states, index 0 gives {false, true} and index 9 gives {true, false}. A card in
        // between gets both.
        inputs.reorder = AccountSettingsCardModel::Reorder{index > 0, index + 1 < states.size()};
        inputs.now = galleryNow();
        card->setInputs(std::move(inputs));
        stack->addWidget(card);
    }
    return column;
}

// Builds a single settings group over a model that has a config but no account states. Group must
// be a widget that can be constructed from an AppModel reference; the model then becomes its
// child, for the same reason as in window().
template <class Group> QWidget* group(AppConfig config) {
    AppModel::Preview preview;
    preview.config = std::move(config);
    AppModel* model = previewModel(std::move(preview));
    auto* view = new Group(*model);
    model->setParent(view);
    return view;
}

} // namespace

void addSettingsScenes(SceneList& list) {
    list.add(
        "SettingsView", "accounts", [] { return window(sampleAccounts()); }, 780);
    list.add(
        "SettingsView", "empty", [] { return window({}); }, 780);
    list.add(
        "SettingsView", "tagFilter",
        [] {
            AppModel::Preview preview = sampleAccounts();
            // Takes whichever tag the sample config lists first, so the scene needs the sample
            // data to keep at least one tag.
            preview.activeTag = preview.config.allTags().at(0);
            return window(std::move(preview));
        },
        780);
    list.add(
        "SettingsView", "actionError",
        [] {
            AppModel::Preview preview = sampleAccounts();
            preview.actionError = "Could not remove the account: the configuration file could not be written "
                                  "because the disk is full. Free some space and try again; nothing was removed, "
                                  "and the account keeps its key and history.";
            // Set together with the error, so the scene shows the failure message while a refresh
            // is running.
            preview.isRefreshing = true;
            return window(std::move(preview));
        },
        780);
    list.add("AccountSettingsCard", "states", cards, 560);
    list.add(
        "RevenueAlertGroup", "defaults", [] { return group<RevenueAlertGroup>(AppConfig{}); }, 560);
    list.add(
        "RevenueAlertGroup", "notificationsOff",
        [] {
            AppConfig config;
            config.alerts.enabled = false;
            return group<RevenueAlertGroup>(config);
        },
        560);
    list.add(
        "SampleDataGroup", "off", [] { return group<SampleDataGroup>(AppConfig{}); }, 560);
}

} // namespace tw::gallery
