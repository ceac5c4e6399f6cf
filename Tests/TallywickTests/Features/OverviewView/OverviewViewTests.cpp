// The overview bound to the application model: the composed screen for a mixed portfolio and for no
// account, rows kept by account id and updated in place across publishes (hover included), the
// placeholders of a window change that leave the picker live, and a pick that goes to the model,
// returns at once and lets the latest pick win.
#include "Features/OverviewView/OverviewView.hpp"

#include "Config/SpendWindow.hpp"
#include "DesignSystem/LoadingRedaction.hpp"
#include "DesignSystem/SelectableButton.hpp"
#include "DesignSystem/SpendWindow/WindowSegments.hpp"
#include "Features/DomainsView/DomainsSummaryRow.hpp"
#include "Features/OverviewView/AccountSummaryRow.hpp"
#include "Features/OverviewView/LedgerTile.hpp"
#include "Features/OverviewView/MoneyLedger.hpp"
#include "Features/Wrapped/WrappedBanner.hpp"
#include "Foundation/TimeZone.hpp"
#include "Model/AppModel.hpp"
#include "TallywickCoreTests/AccountStates.hpp"
#include "TallywickCoreTests/ZonedDays.hpp"
#include "TallywickTests/Model/ModelBench.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tw {
namespace {

using test::accountState;
using test::moneySummary;

// A model that only shows fixture values, at a pinned moment in London.
struct PreviewBench {
    // The order of the members matters, since each is initialised from those above it: the moment
    // needs the zone, the clock needs the moment, and the scheduler and model need both. They are
    // destroyed in reverse, so the model goes while the overrides still hold.
    TimeZone::ScopedOverride zone{"Europe/London"};
    Date at = test::local(Calendar::tallywick(), 2026, 4, 1, 12);
    Clock::ScopedOverride clock{at};
    std::shared_ptr<test::ManualScheduler> scheduler = std::make_shared<test::ManualScheduler>(clock, at);
    // The services are left empty because states come in through show(), not from a refresh. The
    // lambda keeps a pointer to this bench, so the bench must not be copied or moved.
    AppModel model{AppModel::Services{}, [this] { return at; }, scheduler};
    // Ids in the order the rows were clicked, so a test can check both how many clicks arrived and
    // for which account.
    std::vector<UUID> selected;
    int domainsOpened = 0;

    // Publishes a full set of states with a matching account list in the config. Calling it again
    // replaces the earlier set, and a view that already exists follows the change, which is how
    // the tests play through successive publishes.
    void show(std::vector<AccountState> states, bool changingWindow = false) {
        AppModel::Preview preview;
        for (const AccountState& state : states) {
            preview.config.accounts.push_back(state.account);
        }
        // Has to come after the loop, which still reads the states to copy their accounts.
        preview.states = std::move(states);
        preview.isChangingWindow = changingWindow;
        model.showPreview(std::move(preview));
    }
    // The callbacks capture the bench, so it must outlive the view; the tests declare it first for
    // that reason. The null argument is the recap action, and without one no banner appears. The
    // view is returned unshown, and tests that need a window call show() themselves.
    std::unique_ptr<OverviewView> view() {
        auto overview = std::make_unique<OverviewView>(
            model, [this](const UUID& id) { selected.push_back(id); }, nullptr, [this] { ++domainsOpened; });
        overview->resize(336, 600);
        return overview;
    }
};

// Changes only the label of the copy it was given. The account id stays, so relabelling an
// existing state gives the same account under a new name.
AccountState labelled(AccountState state, std::string label) {
    state.account.label = std::move(label);
    return state;
}

// Has neither money nor a snapshot, so its row has only the error to show: "fix" as headline and
// the message as tooltip.
AccountState rejected() {
    AccountState state = labelled(accountState(LedgerSide::cost, "", std::nullopt), "Rejected");
    state.errorMessage = "The key was rejected.";
    state.needsUserAction = true;
    return state;
}

// 80 of 100 is enough for the usage badge and gives the row a bar. No money is reported, so it
// also counts as a balance in the coverage note.
AccountState runningFull() {
    AccountState state = labelled(accountState(LedgerSide::cost, "", std::nullopt), "Full");
    UsageSnapshot snapshot;
    snapshot.used = 80;
    snapshot.limit = 100;
    state.snapshot = snapshot;
    return state;
}

// Adds the domains row but no account row, so the number of rows is smaller than the number of
// states wherever it is used.
AccountState registrar() {
    AccountState state = accountState(LedgerSide::domains, "Registrar", std::nullopt, true, ProviderID::godaddy);
    UsageSnapshot snapshot;
    snapshot.domains = std::vector<DomainRecord>{DomainRecord("example.com", std::nullopt, true)};
    state.snapshot = snapshot;
    return state;
}

TEST(OverviewView, bindsTheComposedOverview) {
    PreviewBench bench;
    bench.show(
        {rejected(), runningFull(), accountState(LedgerSide::revenue, "Shop", moneySummary(900, "USD")), registrar()});
    const auto view = bench.view();
    const std::vector<std::pair<QString, QString>> badges = {
        {"1", "1 account(s) need a key or approval"},
        {"1", "1 account(s) past 75% used"},
    };
    EXPECT_EQ(view->badges(), badges);
    EXPECT_TRUE(view->showsLedger());
    EXPECT_TRUE(view->noSpendText().isEmpty());
    // The cost tile is there although neither cost account reports money; revenue supplies the
    // other one.
    ASSERT_EQ(view->ledger().tiles().size(), 2u);
    EXPECT_EQ(view->ledger().tiles()[0]->amounts(), QStringList{"$900"});
    // Two cost accounts count and neither reports money.
    EXPECT_EQ(view->coverageText(), "These accounts report balances, not spend");
    EXPECT_TRUE(view->showsDomainsRow());
    // Four accounts less the registrar.
    ASSERT_EQ(view->rows().size(), 3u);
    EXPECT_EQ(view->rows()[0]->headline(), "fix");
    EXPECT_EQ(view->rows()[0]->toolTip(), "The key was rejected.");
    EXPECT_TRUE(view->rows()[1]->showsBar());

    // The click is delivered straight to the row widget, so the view need not be on screen. Row 2
    // matches states()[2] only because the registrar comes last in the fixture; placed earlier, it
    // would shift the two apart.
    QTest::mouseClick(view->rows()[2], Qt::LeftButton);
    ASSERT_EQ(bench.selected.size(), 1u);
    EXPECT_EQ(bench.selected[0], bench.model.states()[2].account.id);
}

TEST(OverviewView, withoutAnyAccount) {
    PreviewBench bench;
    bench.show({});
    const auto view = bench.view();
    EXPECT_TRUE(view->badges().empty());
    EXPECT_FALSE(view->showsLedger());
    EXPECT_EQ(view->noSpendText(), "No spend reported");
    EXPECT_TRUE(view->coverageText().isEmpty());
    EXPECT_FALSE(view->showsDomainsRow());
    EXPECT_TRUE(view->rows().empty());
}

TEST(OverviewView, opensWithTheRecapBannerWhenItCanOpenTheRecap) {
    PreviewBench bench;
    bench.show({});
    EXPECT_TRUE(bench.view()->findChildren<WrappedBanner*>().empty()) << "no recap action, no banner";
    int opened = 0;
    // Built directly because the bench's helper passes no recap action.
    OverviewView view(
        bench.model, [](const UUID&) {}, [&] { ++opened; }, [] {});
    view.resize(336, 600);
    const QList<WrappedBanner*> banners = view.findChildren<WrappedBanner*>();
    ASSERT_EQ(banners.size(), 1);
    // The month follows from the bench's pinned moment, 1 April 2026, so the text does not depend
    // on the day the test runs.
    EXPECT_EQ(banners[0]->subtitle(), "April so far as a story to post");
    QTest::mouseClick(banners[0], Qt::LeftButton);
    EXPECT_EQ(opened, 1);
}

// Between two publishes the order changes from A, B, C to C, A, and A gets a new label and usage.
// Rows are matched by account id, so A and C must keep their widgets; a rebuilt row would lose the
// hover state under the user's pointer.
TEST(OverviewView, keepsRowsByAccountAndUpdatesThemInPlace) {
    PreviewBench bench;
    const AccountState a = labelled(runningFull(), "A");
    const AccountState b = labelled(runningFull(), "B");
    const AccountState c = labelled(runningFull(), "C");
    bench.show({a, b, c});
    const auto view = bench.view();
    view->show();
    AccountSummaryRow* rowA = view->rows()[0];
    // A guarded pointer, because this row is expected to be destroyed and a raw pointer could not
    // tell.
    const QPointer<AccountSummaryRow> rowB = view->rows()[1];
    AccountSummaryRow* rowC = view->rows()[2];
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(rowA, &enter);
    ASSERT_TRUE(rowA->isHovering());

    // Derived from a rather than made anew, so that it keeps a's id.
    AccountState fuller = labelled(a, "A renamed");
    fuller.snapshot->used = 97;
    bench.show({c, fuller});
    ASSERT_EQ(view->rows().size(), 2u);
    EXPECT_EQ(view->rows()[0], rowC);
    EXPECT_EQ(view->rows()[1], rowA);
    EXPECT_TRUE(rowA->isHovering());
    EXPECT_EQ(rowA->headline(), "97%");
    // The test runs no event loop of its own after the publish, so this expects the dropped row to
    // be deleted at once; a deleteLater() would still be waiting.
    EXPECT_TRUE(rowB.isNull());
}

TEST(OverviewView, aWindowChangeTurnsLedgerAndListIntoPlaceholdersButNotThePicker) {
    PreviewBench bench;
    bench.show({runningFull(), accountState(LedgerSide::revenue, "Shop", moneySummary(90, "USD"))}, true);
    const auto view = bench.view();
    EXPECT_TRUE(view->ledgerGroup().isLoading());
    EXPECT_TRUE(view->list().isLoading());
    EXPECT_TRUE(LoadingRedaction::appliesTo(view->rows()[0]));
    EXPECT_TRUE(LoadingRedaction::appliesTo(view->ledger().tiles()[0]));
    // The picker has to stay usable during the change, or the user could not choose another window
    // before the first one has loaded.
    EXPECT_FALSE(LoadingRedaction::appliesTo(&view->windowPicker()));
    // The warning row stays as it is.
    EXPECT_EQ(view->badges().size(), 1u);
    // A click through the window onto a placeholder row reaches no row.
    view->show();
    // Clicks the window at the row's centre and leaves it to Qt to find the widget there. Clicking
    // the row directly would skip that lookup and reach it even as a placeholder. The view must be
    // shown first, since windowHandle() is null until a native window exists.
    const auto clickRow = [&] {
        // Looked up on every call, because the second publish builds its accounts afresh and the
        // earlier row may be gone.
        AccountSummaryRow* row = view->rows()[0];
        QTest::mouseClick(view->windowHandle(), Qt::LeftButton, {}, row->mapTo(view.get(), row->rect().center()));
    };
    clickRow();
    EXPECT_TRUE(bench.selected.empty());

    bench.show({runningFull(), accountState(LedgerSide::revenue, "Shop", moneySummary(90, "USD"))}, false);
    EXPECT_FALSE(view->ledgerGroup().isLoading());
    EXPECT_FALSE(view->list().isLoading());
    // The same click now gets through, which shows that the first one was stopped by the loading
    // state and not by a wrong position.
    clickRow();
    EXPECT_EQ(bench.selected.size(), 1u);
}

// Uses the full model bench, since a real pick has to pass through the model's own work. Holding
// the dispatch freezes the change halfway, so the state in between can be checked before the
// outcome.
TEST(OverviewView, aPickGoesToTheModelReturnsAtOnceAndTheLatestWins) {
    test::ModelBench bench;
    AppModel& model = bench.make();
    bench.add(ProviderID::openrouter, "Router", "sk-test");
    model.reload();
    bench.settle();
    OverviewView view(
        model, [](const UUID&) {}, nullptr, [] {});
    view.resize(336, 500);
    view.show();
    ASSERT_EQ(view.rows().size(), 1u);
    AccountSummaryRow* row = view.rows()[0];
    // The starting point has to differ from the final pick, or the later check for yesterday would
    // prove nothing.
    ASSERT_EQ(model.config().display.spendWindow, SpendWindow::month());

    // Set before the first click, so that none of the three picks can finish before the next one
    // is made.
    bench.dispatch->hold(true);
    const auto& segments = view.windowPicker().segments();
    QTest::mouseClick(segments[2], Qt::LeftButton); // 7 days
    QTest::mouseClick(segments[3], Qt::LeftButton); // 30 days, the stored window
    QTest::mouseClick(segments[1], Qt::LeftButton); // yesterday
    // Runs what is free to run while the picks stay held, so the checks below see a lasting
    // intermediate state and not just a moment before the first event.
    bench.settle();
    // The picks returned at once; the stored window is unchanged while they travel.
    EXPECT_TRUE(model.isChangingWindow());
    EXPECT_TRUE(view.ledgerGroup().isLoading());
    EXPECT_TRUE(view.list().isLoading());
    EXPECT_EQ(model.config().display.spendWindow, SpendWindow::month());

    // The checks that follow are valid only after all three steps: stop holding, release what was
    // held, then let it settle.
    bench.dispatch->hold(false);
    bench.dispatch->releaseHeld();
    bench.settle();
    EXPECT_FALSE(model.isChangingWindow());
    EXPECT_FALSE(view.list().isLoading());
    // Yesterday is relative, so the expected window is worked out from the bench's own time and
    // not from the real date.
    EXPECT_EQ(model.config().display.spendWindow, SpendWindow::yesterday(bench.now(), Calendar::tallywick()));
    // Shows that the view has recomputed its figures for the new window, not merely that the
    // setting was stored.
    EXPECT_EQ(view.shown().summary.windowDays, 1);
    // The same row, updated in place.
    ASSERT_EQ(view.rows().size(), 1u);
    EXPECT_EQ(view.rows()[0], row);
}

} // namespace
} // namespace tw
