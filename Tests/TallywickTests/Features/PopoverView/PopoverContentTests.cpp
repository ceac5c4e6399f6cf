// The popover content on screen (offscreen): the card's refresh reaches the real model for the one
// account shown, acknowledging a domain stores its key once (and warning again removes only
// its own key), the views stay in place across a republish while an unoffered tab shows the card,
// a registrar opens its own board, and the dashboard button hands on only an https address.
#include "Features/PopoverView/PopoverContent.hpp"

#include "AppKit/AccessibilitySettings.hpp"
#include "Features/DomainsView/DomainRow.hpp"
#include "Features/DomainsView/DomainsBoardModel.hpp"
#include "Features/DomainsView/DomainsView.hpp"
#include "Features/RevenueViews/AccountTabs.hpp"
#include "Features/RevenueViews/RevenueMRRView.hpp"
#include "Support/Catalogue/SampleData.hpp"
#include "TallywickTests/Features/PopoverView/PopoverFixtures.hpp"
#include "TallywickTests/Model/ModelBench.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

// Drives the real content widget through an app model and reads back what it shows and what it
// hands out. A test builds a model, puts the content on screen with show(), chooses the view with
// setShellState() and then presses buttons or publishes new states. The first two tests use a
// model bench with scripted replies and must settle it before looking at results; the other two
// use preview models without services. Reduced motion is forced for the fixture's lifetime and
// handed back afterwards, so the override doesn't leak into other tests.
class PopoverContentOnScreen : public testing::Test {
protected:
    PopoverContentOnScreen() { AccessibilitySettings::setReduceMotionOverride(true); }
    ~PopoverContentOnScreen() override { AccessibilitySettings::setReduceMotionOverride(std::nullopt); }

    // The content in a popover-sized scroll area, as the shell holds it; every navigation and
    // opened address is counted.
    struct Shown {
        // The scroll area is a direct member and owns the widget set on it, which is why `content`
        // is a plain pointer that must not be deleted separately.
        QScrollArea area;
        PopoverContent* content = nullptr;
        std::vector<AccountTab> tabsPicked;
        std::vector<std::string> opened;
        int settingsOpened = 0;
    };

    // Builds the content with callbacks that only record, so no browser or settings window is
    // opened. The model is taken by reference and has to outlive the returned object.
    static std::unique_ptr<Shown> show(AppModel& model) {
        auto shown = std::make_unique<Shown>();
        // The callbacks capture the address of the heap object, which stays the same when the
        // unique_ptr is returned to the caller.
        Shown* raw = shown.get();
        PopoverContent::Navigation navigation;
        navigation.onSelectTab = [raw](AccountTab tab) { raw->tabsPicked.push_back(tab); };
        navigation.onOpenSettings = [raw] { ++raw->settingsOpened; };
        shown->content = new PopoverContent(model, std::move(navigation), nullptr, [raw](const URL& url) {
            raw->opened.push_back(url.absoluteString());
            // The opener reports success, as if the address had really been opened.
            return true;
        });
        shown->area.setWidget(shown->content);
        shown->area.setWidgetResizable(true);
        shown->area.resize(360, 760);
        shown->area.show();
        // Lets Qt deliver the pending show and layout events before a test looks at the widgets.
        QCoreApplication::processEvents();
        return shown;
    }

    static AccountState sample(const std::vector<AccountState>& states, const std::string& label) {
        const auto found = std::find_if(states.begin(), states.end(),
                                        [&](const AccountState& state) { return state.account.label == label; });
        return found != states.end() ? *found : AccountState{};
    }

    // Counts requests by their bearer key, which is what tells two accounts of the same provider
    // apart when both call the same address. Requests without the header are passed over.
    static size_t requestsWith(const test::ModelBench& bench, const std::string& key) {
        const auto requests = bench.http->requests();
        return static_cast<size_t>(std::count_if(requests.begin(), requests.end(), [&](const auto& recorded) {
            const auto header = recorded.request.headers.find("Authorization");
            return header != recorded.request.headers.end() && header->second == "Bearer " + key;
        }));
    }
};

TEST_F(PopoverContentOnScreen, theCardsRefreshReachesTheModelForTheShownAccountOnly) {
    test::ModelBench bench;
    const AccountConfig alpha = bench.add(ProviderID::poe, "Alpha", "alpha-key");
    const AccountConfig beta = bench.add(ProviderID::poe, "Beta", "beta-key");
    // The reply handler keeps its own share of the flag, so the test can change the answer later
    // without installing a new handler.
    auto betaFails = std::make_shared<bool>(true);
    bench.http->always(
        test::coordinator::usageURL, test::Reply::handler([betaFails](const HTTPRequest& request) -> HTTPResponse {
            // Only Beta's key gets the 500, and only while the flag is set; Alpha receives a
            // normal reading from the first pass on.
            const bool isBeta = request.headers.at("Authorization") == "Bearer beta-key";
            return (isBeta && *betaFails ? test::Reply::status(500, "down") : test::coordinator::used(10))
                .answer(request);
        }));
    AppModel& model = bench.make();
    model.refresh(true);
    // The failed first reading must have arrived before the content is shown, because the retry
    // button asserted below depends on it.
    bench.settle();
    auto shown = show(model);

    // Beta failed on the server: its retry refreshes Beta alone.
    shown->content->setShellState(beta.id, AccountTab::overview, false);
    ASSERT_NE(shown->content->card(), nullptr);
    QPushButton* retry = shown->content->card()->errorButton();
    ASSERT_NE(retry, nullptr);
    *betaFails = false;
    // Counts are taken after the first full refresh, so the comparison below measures the retry
    // alone.
    const size_t alphaBefore = requestsWith(bench, "alpha-key");
    const size_t betaBefore = requestsWith(bench, "beta-key");
    retry->click();
    bench.settle();
    // Exactly one more request for Beta and none for Alpha: a retry that refreshed the whole model
    // would raise both counts.
    EXPECT_EQ(requestsWith(bench, "beta-key"), betaBefore + 1);
    EXPECT_EQ(requestsWith(bench, "alpha-key"), alphaBefore);
    // The card is asked for its button again, since the pointer held in `retry` belongs to the
    // failed state.
    EXPECT_EQ(shown->content->card()->errorButton(), nullptr) << "the card follows the new reading";

    EXPECT_EQ(shown->settingsOpened, 0);
}

TEST_F(PopoverContentOnScreen, acknowledgingStoresTheKeyOnceAndWarningAgainRemovesOnlyItsOwn) {
    test::ModelBench bench;
    ProviderDescriptor registrar = test::coordinator::testDescriptor(
        ProviderID::godaddy, "Names", CredentialKind::apiKey(test::coordinator::field("API key")),
        bench.providers.script);
    registrar.ledgerSide = LedgerSide::domains;
    // The override is given the address of `registrar`, which is declared before it and therefore
    // destroyed after it. While it is in scope, this provider counts as a registrar and its
    // domains come from the script.
    detail::ScopedDescriptorOverride scope{ProviderID::godaddy, &registrar};
    // The date lies five days (5 * 86400 seconds) after the bench's own clock, so the distance is
    // the same whenever the test runs.
    const DomainRecord due = test::coordinator::domain("due.example", bench.now().addingTimeInterval(5 * 86400));
    bench.providers.script->set(std::vector{due});
    bench.add(ProviderID::godaddy, "Names", "key");
    // A key whose domain left the registrar long ago: it is never pruned.
    bench.configStore->mutate([](AppConfig& config) { config.alerts.acknowledgedDomains.insert("gone.example"); });
    bench.serveUsage(1);
    AppModel& model = bench.make();
    model.refresh(true);
    bench.settle();
    auto shown = show(model);
    shown->content->setShellState(std::nullopt, AccountTab::overview, true);
    ASSERT_NE(shown->content->domains(), nullptr);

    // Finds the button of the first visible row, or null when there is none. Events are processed
    // first so that the rows match the latest board, and hidden rows are skipped because they can
    // remain children of the view.
    const auto toggle = [&] {
        QCoreApplication::processEvents();
        const auto rows = shown->content->domains()->findChildren<DomainRow*>();
        const auto row = std::find_if(rows.begin(), rows.end(), [](DomainRow* r) { return r->isVisible(); });
        return row != rows.end() ? (*row)->toggleButton() : nullptr;
    };
    // Two presses before the model has published the first: one key.
    QAbstractButton* acknowledge = toggle();
    ASSERT_NE(acknowledge, nullptr);
    acknowledge->click();
    // The press goes to the same button with no event processing in between, so it repeats the
    // first request. If it reversed that request instead, the key would be gone after settling.
    acknowledge->click();
    bench.settle();
    const std::set<std::string> both{due.acknowledgementKey(), "gone.example"};
    EXPECT_EQ(model.config().alerts.acknowledgedDomains, both);
    // Reading the store separately shows that the change was saved and not merely published by the
    // model.
    EXPECT_EQ(bench.configStore->load().alerts.acknowledgedDomains, both) << "stored";
    EXPECT_TRUE(shown->content->domains()->model().board().entries.empty()) << "moved to the acknowledged list";

    // Warning again twice: the second finds nothing to remove, and the old key stays.
    if (!shown->content->domains()->showsAcknowledged()) {
        // The acknowledged list can be folded away, and toggle() sees only visible rows, so it is
        // opened when needed.
        shown->content->domains()->toggleAcknowledged();
    }
    // The button has to be looked up again because the domain now sits in the other list.
    QAbstractButton* warnAgain = toggle();
    ASSERT_NE(warnAgain, nullptr);
    warnAgain->click();
    warnAgain->click();
    bench.settle();
    EXPECT_EQ(model.config().alerts.acknowledgedDomains, std::set<std::string>{"gone.example"});
    // The only domain is back among the entries, which shows that the board was rebuilt from the
    // changed keys.
    EXPECT_EQ(shown->content->domains()->model().board().entries.size(), 1U);
}

TEST_F(PopoverContentOnScreen, viewsStayInPlaceAndAnUnofferedTabShowsTheCardWithoutRewritingIt) {
    const Date now = Date::now();
    AppModel::Preview preview;
    preview.config = SampleData::config(DisplaySettings{}, {});
    preview.states = SampleData::states(now);
    // The sample states and the model's clock share one moment, so relative times and windows
    // agree.
    auto model = test::popoverModel(preview, now);
    auto shown = show(*model);
    PopoverContent& content = *shown->content;
    const AccountState stripe = sample(preview.states, "Stripe");

    content.setShellState(stripe.id(), AccountTab::mrr, false);
    ASSERT_NE(content.mrr(), nullptr);
    ASSERT_NE(content.tabBar(), nullptr);
    EXPECT_EQ(content.tabBar()->tabs(), (std::vector{AccountTab::overview, AccountTab::activity, AccountTab::mrr}));
    // These addresses are kept to tell an updated view from a rebuilt one: after a republish the
    // content must report the same objects.
    RevenueMRRView* mrr = content.mrr();
    AccountTabs* bar = content.tabBar();
    // A republish updates the same views.
    model->showPreview(preview);
    EXPECT_EQ(content.mrr(), mrr);
    EXPECT_EQ(content.tabBar(), bar);

    // A refresh that leaves Stripe without a reading: the card, no bar, and the tab is not rewritten.
    auto bare = preview;
    // Only Stripe's reading is removed. Its account and id stay, so the selection still finds it
    // and the content falls back to the card instead of the overview.
    for (auto& state : bare.states) {
        if (state.id() == stripe.id()) {
            state.snapshot.reset();
        }
    }
    model->showPreview(bare);
    EXPECT_EQ(content.shownTab(), AccountTab::overview);
    EXPECT_NE(content.card(), nullptr);
    // The accessors answer for what is on show, so the MRR view is reported as null here although
    // the same object returns below.
    EXPECT_EQ(content.mrr(), nullptr);
    EXPECT_EQ(content.tabBar(), nullptr);
    EXPECT_TRUE(shown->tabsPicked.empty()) << "the content never picks a tab itself";
    // The reading comes back: so does the MRR tab the shell still holds, in the same view.
    model->showPreview(preview);
    // No setShellState() call comes between, so the content must have kept the requested tab apart
    // from the tab it shows.
    EXPECT_EQ(content.shownTab(), AccountTab::mrr);
    EXPECT_EQ(content.mrr(), mrr);

    // A registrar opens its own board; the board of every registrar wins over an open account.
    const AccountState goDaddy = sample(preview.states, "GoDaddy");
    content.setShellState(goDaddy.id(), AccountTab::overview, false);
    EXPECT_EQ(content.branch(), PopoverContent::Branch::registrarDomains);
    ASSERT_NE(content.domains(), nullptr);
    const auto& own = content.domains()->model().board();
    // all_of is true for an empty range, so the board has to be known to hold entries first.
    ASSERT_FALSE(own.entries.empty());
    EXPECT_TRUE(std::all_of(own.entries.begin(), own.entries.end(),
                            [&](const DomainBoard::Entry& entry) { return entry.accountID == goDaddy.id(); }));
    // Stripe is passed as the selection together with the board flag, which is the overlap where
    // the board must win.
    content.setShellState(stripe.id(), AccountTab::overview, true);
    EXPECT_EQ(content.branch(), PopoverContent::Branch::allDomains);
    EXPECT_EQ(content.domains()->model().board().entries.size() +
                  content.domains()->model().board().acknowledged.size(),
              12U);
    // With no selection and no board flag the overview takes over, and domains() becomes null
    // again.
    content.setShellState(std::nullopt, AccountTab::overview, false);
    EXPECT_NE(content.overview(), nullptr);
    EXPECT_EQ(content.domains(), nullptr);
}

// Follows an address from the descriptor through the card's button to the opener given to show(),
// so it covers the wiring as well as the rule.
TEST_F(PopoverContentOnScreen, theDashboardButtonHandsOnOnlyAnHTTPSAddress) {
    struct Case {
        std::optional<std::string> address;
        bool opens;
    };
    const std::vector<Case> cases{
        {"https://console.example.com/usage", true},
        {"http://console.example.com/usage", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"::garbage::", false},
        {std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.value_or("(absent)"));
        AccountState state = test::popoverAccount("Console");
        state.descriptor.dashboardURL = c.address;
        auto model = test::popoverModel(test::popoverPreview({state}));
        auto shown = show(*model);
        shown->content->setShellState(state.id(), AccountTab::overview, false);
        ASSERT_NE(shown->content->card(), nullptr);
        QAbstractButton* button = shown->content->card()->dashboardButton();
        // A card may leave the button out or ignore the press; either is accepted as long as
        // nothing reaches the opener. The https case can't pass that way, since it expects one
        // recorded address.
        if (button != nullptr) {
            button->click();
        }
        // The whole list is compared, so an address opened twice or altered on the way would fail
        // too.
        EXPECT_EQ(shown->opened, c.opens ? std::vector<std::string>{*c.address} : std::vector<std::string>{});
    }
}

} // namespace
} // namespace tw
