// The account card's widgets: the activity pulse over showing, changes and hiding with and without
// Reduce Motion; the spend panel keeping its charted metric across updates; the card's buttons
// reaching the right callbacks, its notice rows, its placeholder during a window change, and texts
// from providers shown literally.
#include "Features/PopoverView/AccountCard.hpp"

#include "AppKit/AccessibilitySettings.hpp"
#include "DesignSystem/LoadingRedaction.hpp"
#include "DesignSystem/Pill.hpp"
#include "Features/PopoverView/ActivityRow.hpp"
#include "Features/PopoverView/ExtraWindowRow.hpp"
#include "Features/PopoverView/SpendPanel.hpp"
#include "Foundation/Clock.hpp"
#include "HostAPI/KeychainError.hpp"
#include "TallywickTests/Features/PopoverView/CardFixtures.hpp"
#include "TallywickTests/Palettes.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {
namespace {

using test::costAccount;
using test::summaryOver;

// Holds the Reduce Motion setting for one scope, and its destructor also runs when an ASSERT
// leaves the test early. It clears the override instead of restoring an earlier one, so two of
// these must not be nested.
struct ReduceMotion {
    explicit ReduceMotion(bool on) { AccessibilitySettings::setReduceMotionOverride(on); }
    ~ReduceMotion() { AccessibilitySettings::setReduceMotionOverride(std::nullopt); }
};

ProviderActivity activity(bool active) {
    ProviderActivity a;
    a.isActive = active;
    return a;
}

TEST(ActivityRow, pulsesOnlyWhileShownLiveAndMotionIsAllowed) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "Reduce Motion on" : "Reduce Motion off");
        ReduceMotion motion(reduce);
        // Declared after the motion override and so destroyed before it: the row lives its whole
        // life under one setting.
        QWidget window;
        auto* row = new ActivityRow(activity(true), &window);
        EXPECT_FALSE(row->isPulsing()) << "nothing pulses before the row is on screen";
        window.show();
        EXPECT_EQ(row->isPulsing(), !reduce);
        EXPECT_EQ(row->isPulseRunning(), !reduce);
        EXPECT_EQ(row->text(), QStringLiteral("Working now"));

        // A change while the row is on screen, with no show or hide in between, so setActivity
        // itself has to stop the pulse, and later start it again.
        row->setActivity(activity(false));
        EXPECT_FALSE(row->isPulsing());
        EXPECT_FALSE(row->isPulseRunning());
        EXPECT_EQ(row->text(), QStringLiteral("Idle"));

        row->setActivity(activity(true));
        EXPECT_EQ(row->isPulsing(), !reduce);
        EXPECT_EQ(row->isPulseRunning(), !reduce);

        // The same activity again (a republish) leaves a running pulse alone.
        row->setActivity(activity(true));
        EXPECT_EQ(row->isPulseRunning(), !reduce);

        window.hide();
        EXPECT_FALSE(row->isPulsing());
        EXPECT_FALSE(row->isPulseRunning());
        // A pulse stopped halfway must not leave the dot enlarged or faint, so hiding puts scale
        // and opacity back to 1.
        EXPECT_DOUBLE_EQ(row->dotScale(), 1.0);
        EXPECT_DOUBLE_EQ(row->dotOpacity(), 1.0);

        window.show();
        // The pulse comes back from showing alone, since the activity set before hiding is still
        // the live one.
        EXPECT_EQ(row->isPulsing(), !reduce);
    }
}

TEST(ActivityRow, anIdleRowShownStaysAtRestUntilWorkStarts) {
    ReduceMotion motion(false);
    QWidget window;
    auto* row = new ActivityRow(activity(false), &window);
    window.show();
    EXPECT_FALSE(row->isPulsing());
    EXPECT_DOUBLE_EQ(row->dotScale(), 1.0);
    // The row is already visible and gets no further show event, so the pulse has to start from
    // this call.
    row->setActivity(activity(true));
    EXPECT_TRUE(row->isPulseRunning());
}

// Passes no window callback, which leaves the panel without its pill until a test sets
// onSelectWindow.
SpendPanel::Inputs panelInputs(SpendSummary spend) {
    return SpendPanel::Inputs{std::move(spend), QColor(0x63, 0x5b, 0xff), LedgerSide::revenue, nullptr,
                              SpendWindow::month()};
}

// Three days worth 10 + 40 + 25 = 75 as the money metric "gross", and on request a second metric
// "orders", 3 on each day and 9 in all. Leaving it out imitates a refresh in which the provider no
// longer sends that metric.
SpendSummary ordersSummary(bool withOrders) {
    SpendSummary spend = summaryOver({10, 40, 25});
    spend.metrics = std::vector<SpendMetric>{{"gross", "Gross", 75, SpendMetric::Kind::money, std::nullopt}};
    if (withOrders) {
        spend.metrics->push_back({"orders", "Orders", 9, SpendMetric::Kind::count, std::nullopt});
    }
    for (auto& day : spend.daily) {
        // Creates the day's map with its first entry. The orders figure below is written through
        // the optional and needs the map to exist.
        day.metrics = std::map<std::string, double>{{"gross", day.value}};
        if (withOrders) {
            (*day.metrics)["orders"] = 3;
        }
    }
    return spend;
}

// Finds a button by its metric's id through the position it shares with the model's rows, so the
// panel must keep both lists in the same order. Returns null when the current summary has no such
// metric.
QAbstractButton* rowFor(const SpendPanel& panel, const std::string& id) {
    const auto buttons = panel.metricButtons();
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (panel.model().metricRows[i].id == id) {
            return buttons[i];
        }
    }
    return nullptr;
}

TEST(SpendPanel, theChartedMetricSurvivesARefreshThatDropsIt) {
    SpendPanel panel(panelInputs(ordersSummary(true)));
    EXPECT_EQ(panel.pill(), nullptr) << "no window callback, no pill row";
    ASSERT_NE(rowFor(panel, "orders"), nullptr);
    // click() runs the handler before it returns, so the new choice can be read on the next line
    // without an event loop.
    rowFor(panel, "orders")->click();
    EXPECT_EQ(panel.chartedMetricID(), std::optional<std::string>("orders"));
    ASSERT_TRUE(panel.model().chart);
    // Orders are a count, so the chart changes from dollars to requests. The unit is how this test
    // tells which series is drawn.
    EXPECT_EQ(panel.model().chart->unit, UsageUnit::requests);

    panel.setInputs(panelInputs(ordersSummary(false)));
    // The choice outlives the row it was made on. Only the drawing falls back, which is why the
    // metric can return below without another click.
    EXPECT_EQ(panel.chartedMetricID(), std::optional<std::string>("orders"));
    EXPECT_EQ(panel.model().chart->unit, UsageUnit::usd) << "the headline is charted meanwhile";

    panel.setInputs(panelInputs(ordersSummary(true)));
    EXPECT_EQ(panel.model().chart->unit, UsageUnit::requests);
    // Row 1 is orders, as gross is listed first.
    EXPECT_TRUE(panel.model().metricRows[1].charted);

    // Pressing the charted row gives the headline back; a second metric replaces the first.
    rowFor(panel, "gross")->click();
    EXPECT_EQ(panel.chartedMetricID(), std::optional<std::string>("gross"));
    rowFor(panel, "gross")->click();
    EXPECT_EQ(panel.chartedMetricID(), std::nullopt);
}

TEST(SpendPanel, aChosenSeriesFadesInUnlessMotionIsReduced) {
    for (const bool reduce : {false, true}) {
        ReduceMotion motion(reduce);
        SpendPanel panel(panelInputs(ordersSummary(true)));
        // The first chart simply appears; the fade belongs to a choice made afterwards.
        EXPECT_FALSE(panel.isChartFading());
        rowFor(panel, "orders")->click();
        EXPECT_EQ(panel.isChartFading(), !reduce) << (reduce ? "Reduce Motion on" : "Reduce Motion off");
        // A refresh that changes no choice starts nothing.
        panel.setInputs(panelInputs(ordersSummary(true)));
        panel.setInputs(panelInputs(ordersSummary(false)));
        // Checked only under Reduce Motion. With motion allowed, the fade started by the click may
        // still be running here and would say nothing about the refreshes.
        if (reduce) {
            EXPECT_FALSE(panel.isChartFading());
        }
    }
}

TEST(SpendPanel, updatesInPlaceAndOffersThePillOnlyWithACallback) {
    int picks = 0;
    SpendPanel::Inputs inputs = panelInputs(summaryOver({1, 2, 3}));
    inputs.onSelectWindow = [&](const SpendWindow&) { ++picks; };
    SpendPanel panel(inputs);
    ASSERT_NE(panel.pill(), nullptr);
    // A copy of the cell pointers, so the comparison after the update shows that the very same
    // widgets were kept and not merely equal ones.
    const auto cellsBefore = panel.cells();
    inputs.spend = summaryOver({1, 2, 5});
    panel.setInputs(inputs);
    EXPECT_EQ(panel.cells(), cellsBefore) << "same labels, same cells: the figures roll";
    // An empty callback leaves a picked window with nowhere to go, so the same panel has to drop
    // its pill during an update.
    inputs.onSelectWindow = nullptr;
    panel.setInputs(inputs);
    EXPECT_EQ(panel.pill(), nullptr);
    // Building the panel and updating it must not count as the user picking a window.
    EXPECT_EQ(picks, 0);
}

// Counts of the card's callbacks. The callbacks hold a reference to it, so it has to be declared
// before the card and outlive it.
struct Calls {
    int refresh = 0;
    int fix = 0;
    int dashboard = 0;
    int grant = 0;
};

// Takes the state by value, so a test can go on editing its own copy and pass it again. The
// lambdas refer to the caller's Calls, not to something local to this function.
AccountCard::Inputs cardInputs(AccountState state, Calls& calls) {
    AccountCard::Inputs inputs;
    inputs.state = std::move(state);
    inputs.onRefresh = [&] { ++calls.refresh; };
    inputs.onFix = [&] { ++calls.fix; };
    inputs.onOpenDashboard = [&] { ++calls.dashboard; };
    inputs.onGrantAccess = [&] { ++calls.grant; };
    inputs.onSelectWindow = [](const SpendWindow&) {};
    // As long as the three-day summaries used below, so the window covers the whole series.
    inputs.windowDays = 3;
    return inputs;
}

TEST(AccountCard, buttonsReachTheirCallbacks) {
    // The card takes no time argument, so the clock itself is fixed for as long as the card lives.
    Clock::ScopedOverride clock(test::cardNow());
    Calls calls;
    AccountState state = costAccount();
    // Wording that the card recognises as a keyring matter, so one error brings both the Retry
    // button and the grant button.
    state.errorMessage = "This key is in a locked keyring. Unlock your keyring when it asks, then refresh.";
    AccountCard card(cardInputs(state, calls));
    ASSERT_NE(card.errorButton(), nullptr);
    EXPECT_EQ(card.errorButton()->text(), QStringLiteral("Retry"));
    card.errorButton()->click();
    ASSERT_NE(card.grantButton(), nullptr);
    card.grantButton()->click();
    ASSERT_NE(card.dashboardButton(), nullptr);
    card.dashboardButton()->click();
    EXPECT_EQ(calls.refresh, 1);
    EXPECT_EQ(calls.grant, 1);
    EXPECT_EQ(calls.dashboard, 1);

    state.needsUserAction = true;
    state.errorMessage = "The key was rejected.";
    card.setInputs(cardInputs(state, calls));
    // The button is asked for again after each update instead of being held, as an update may
    // change or remove it.
    EXPECT_EQ(card.errorButton()->text(), QStringLiteral("Fix"));
    card.errorButton()->click();
    EXPECT_EQ(calls.fix, 1);
    // Still 1 from the earlier Retry: Fix must not start a refresh as well.
    EXPECT_EQ(calls.refresh, 1);
    // A rejected key is no keyring matter, so the grant button leaves with the old error.
    EXPECT_EQ(card.grantButton(), nullptr);

    state.errorMessage.reset();
    state.descriptor.dashboardURL.reset();
    card.setInputs(cardInputs(state, calls));
    EXPECT_EQ(card.errorButton(), nullptr);
    EXPECT_EQ(card.dashboardButton(), nullptr);
}

TEST(AccountCard, keepsItsPartsAcrossUpdatesAndDimsTheSpendPanelDuringAWindowChange) {
    Clock::ScopedOverride clock(test::cardNow());
    Calls calls;
    AccountState state = costAccount();
    state.snapshot->spendSummary = summaryOver({1, 2, 3});
    state.snapshot->activity = activity(true);
    state.snapshot->extraWindows = {{"session", "Session", 20, 100.0, UsageUnit::percent, std::nullopt},
                                    {"weekly", "Weekly", 70, 100.0, UsageUnit::percent, std::nullopt}};
    AccountCard card(cardInputs(state, calls));
    SpendPanel* panel = card.spendPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(card.activityRow(), nullptr);
    const auto rows = card.extraWindowRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(card.spendLoading()->isLoading());

    auto inputs = cardInputs(state, calls);
    inputs.isChangingWindow = true;
    // The windows arrive in reverse order while their ids stay the same, so the row widgets must
    // change places and not be filled with each other's figures.
    std::swap(inputs.state.snapshot->extraWindows[0], inputs.state.snapshot->extraWindows[1]);
    card.setInputs(inputs);
    EXPECT_EQ(card.spendPanel(), panel);
    // The panel is the same widget as before the update; loading only covers it.
    EXPECT_TRUE(card.spendLoading()->isLoading());
    EXPECT_EQ(card.extraWindowRows(), (std::vector<ExtraWindowRow*>{rows[1], rows[0]})) << "rows follow their ids";

    inputs.state.snapshot->spendSummary.reset();
    inputs.state.snapshot->activity.reset();
    // After the swap the last entry is the session window, so weekly remains, and its widget is
    // the one first seen at position 1.
    inputs.state.snapshot->extraWindows.pop_back();
    card.setInputs(inputs);
    EXPECT_EQ(card.spendPanel(), nullptr);
    EXPECT_EQ(card.activityRow(), nullptr);
    EXPECT_EQ(card.extraWindowRows(), (std::vector<ExtraWindowRow*>{rows[1]}));
}

TEST(AccountCard, itsHeightIsRightBeforeAnyEventRuns) {
    // The popover sizes itself from the content's height as soon as the card is built or updated;
    // a height that settles only after queued layout events would clip the card until a redraw.
    Clock::ScopedOverride clock(test::cardNow());
    Calls calls;
    AccountState full = costAccount();
    full.snapshot->extraWindows = {{"weekly", "Weekly", 70, 100.0, UsageUnit::percent, std::nullopt}};
    full.snapshot->spendSummary = ordersSummary(true);
    // Gives the height the layout reaches once the host is shown and its queued events have run,
    // for comparison with the height it claimed beforehand.
    const auto settled = [](QWidget& host) {
        host.show();
        QApplication::processEvents();
        host.layout()->activate();
        return host.sizeHint().height();
    };
    // The first pass measures a card that was never shown. In the second, settled() has already
    // put the host on screen before the extra rows arrive.
    for (const bool built : {true, false}) {
        SCOPED_TRACE(built ? "built with every row" : "rows arriving in an update");
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        auto* card = new AccountCard(cardInputs(built ? full : costAccount(), calls));
        // Adding the card to the layout makes it a child of the host, which then deletes it.
        layout->addWidget(card);
        if (!built) {
            EXPECT_EQ(host.sizeHint().height(), settled(host));
            card->setInputs(cardInputs(full, calls));
        }
        // Stored before settled() runs, because that call lets the events through, and a height
        // read afterwards would no longer be the first one.
        const int first = host.sizeHint().height();
        EXPECT_EQ(first, settled(host));
        card->setInputs(cardInputs(costAccount(), calls));
        const int shrunk = host.sizeHint().height();
        // The dropped rows must give back more than 150 pixels, so a card that kept their space
        // reserved would fail even if its height were stable.
        EXPECT_LT(shrunk, first - 150);
        EXPECT_EQ(shrunk, settled(host));
    }
}

TEST(AccountCard, stalePillAndHeadlineFollowTheReading) {
    Clock::ScopedOverride clock(test::cardNow());
    Calls calls;
    AccountState state = costAccount();
    state.snapshot->used = 149;
    state.snapshot->limit = 200.0;
    state.snapshot->fetchedAt = test::cardNow().addingTimeInterval(-90);
    auto inputs = cardInputs(state, calls);
    inputs.stale = true;
    AccountCard card(inputs);
    EXPECT_EQ(card.headlineText(), QStringLiteral("75%"));
    ASSERT_NE(card.stalePill(), nullptr);
    EXPECT_EQ(card.stalePill()->text(), QStringLiteral("stale 1m"));
    // The reading keeps its age of 90 seconds and only the flag changes, so the pill follows the
    // flag the card is given and not its own reckoning.
    inputs.stale = false;
    card.setInputs(inputs);
    EXPECT_EQ(card.stalePill(), nullptr);
}

TEST(AccountCard, providerTextThatLooksLikeMarkupIsShownLiterally) {
    Clock::ScopedOverride clock(test::cardNow());
    // Qt labels guess the format of their text by default and would render tags like these, image
    // included.
    const std::string markup = "<img src=\"https://example.com/x.png\"><b>Fix</b>";
    Calls calls;
    AccountState state = costAccount();
    state.account.label = markup;
    state.errorMessage = markup;
    state.snapshot->extraWindows = {{"w", markup, 1, 2.0, UsageUnit::percent, std::nullopt}};
    AccountCard card(cardInputs(state, calls));
    bool sawError = false;
    // The search goes through all levels of children, so a label added to the card later is held
    // to plain text too.
    for (QLabel* label : card.findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        // Account label, error and window label all carry the same string. Finding it unchanged in
        // at least one label also shows that the loop did not pass for lack of labels.
        sawError = sawError || label->text().toStdString() == markup;
    }
    EXPECT_TRUE(sawError);
    // A tooltip has no plain-text setting and Qt renders it as rich text when it looks like
    // markup, so here the text has to be escaped: "<img" must arrive as "&lt;img".
    const QString tooltip = card.extraWindowRows().front()->toolTip();
    EXPECT_FALSE(tooltip.contains(QStringLiteral("<img"))) << tooltip.toStdString();
    EXPECT_TRUE(tooltip.contains(QStringLiteral("&lt;img"))) << tooltip.toStdString();
}

} // namespace
} // namespace tw
