// The revenue tabs as widgets: the today block and chart follow the board in place, the chart's
// five-minute timer runs only while it is shown, feed rows are refilled by position so entries that
// share an id all show, and the MRR tab lists only subscription events.
#include "DesignSystem/RollingNumber.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "Features/RevenueViews/HourlyChart.hpp"
#include "Features/RevenueViews/RevenueActivityView.hpp"
#include "Features/RevenueViews/RevenueFeed.hpp"
#include "Features/RevenueViews/RevenueFeedRow.hpp"
#include "Features/RevenueViews/RevenueMRRView.hpp"
#include "Foundation/TimeZone.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

using Kind = RecentActivity::Kind;

// The title can be set per entry because some tests give two entries the same id and need another
// way to tell their rows apart. The time carries its own offset, so it is 09:00 UTC whatever zone
// the test runs in.
RevenueBoard::Entry entry(std::string id, Kind kind, double amount, std::string title = "Ada") {
    RevenueBoard::Entry e;
    e.activity = RecentActivity(std::move(id), std::move(title), "Pro plan", amount, "USD",
                                test::dateAt("2025-09-18T10:00:00+01:00"), kind);
    e.account = "Shop";
    e.providerID = "stripe";
    return e;
}

// Reads the titles from the row widgets and not from the entries passed in, so a row left over or
// filled in the wrong order shows up.
std::vector<std::string> titles(const RevenueFeed& feed) {
    std::vector<std::string> out;
    for (const RevenueFeedRow* row : feed.rows()) {
        out.push_back(row->texts().title);
    }
    return out;
}

TEST(RevenueActivityView, followsTheBoardInPlace) {
    RevenueBoard board;
    board.today = 150;
    // The change comes from 120 against 100, hence 20%. Measured on the 150 of the whole day it
    // would read 50%.
    board.comparableToday = 120;
    board.sameTimeYesterday = 100;
    board.feed = {entry("a", Kind::payment, 50)};
    RevenueActivityView view(board);
    EXPECT_EQ(view.today().value(), QStringLiteral("$150"));
    ASSERT_TRUE(view.shownChange());
    EXPECT_EQ(view.shownChange()->text, "20%");
    // The view itself is never shown, so isVisible() would be false for each child. isHidden()
    // tells whether the child was hidden explicitly, which is what the view controls.
    EXPECT_TRUE(view.chart().isHidden());
    EXPECT_EQ(view.feed().rows().size(), 1u);
    EXPECT_TRUE(view.feed().emptyNote().isHidden());

    // Keeps the address so that the check after setBoard can tell an updated widget from a newly
    // built one.
    const RollingNumber* figure = &view.today();
    board.hourly = std::vector<double>(24, 2.0);
    // A yesterday of 0 leaves nothing to measure a percentage against, so the change shown before
    // has to disappear.
    board.sameTimeYesterday = 0;
    board.feed.clear();
    view.setBoard(board);
    EXPECT_EQ(&view.today(), figure);
    EXPECT_FALSE(view.shownChange());
    EXPECT_FALSE(view.chart().isHidden());
    EXPECT_TRUE(view.feed().rows().empty());
    EXPECT_FALSE(view.feed().emptyNote().isHidden());
    EXPECT_EQ(view.feed().emptyNote().text().toStdString(), RevenueActivityModel::emptyNote);

    // The chart is visible when this loop starts, so the first count of 23 also proves that it is
    // hidden again and not merely left hidden from the start.
    for (const size_t count : {size_t{23}, size_t{25}}) {
        board.hourly = std::vector<double>(count, 2.0);
        view.setBoard(board);
        EXPECT_TRUE(view.chart().isHidden()) << count;
    }
}

TEST(HourlyChart, readsTheHourWhenShownAndEveryFiveMinutesWhileShown) {
    // The chart's hour is local time: 12:58 at +01:00 is 11:58 UTC, and only a zone such as London
    // in summer reads it as hour 12. The override must be in place before the chart is given its
    // clock.
    TimeZone::ScopedOverride zone("Europe/London");
    Date now = test::dateAt("2025-09-18T12:58:00+01:00");
    HourlyChart chart(std::vector<double>(24, 1.0));
    // The clock captures now by reference, so assigning a new time below is all it takes to move
    // it. The hour is read at once, since it is already 12 before the chart is shown.
    chart.setClock([&now] { return now; });
    EXPECT_EQ(chart.currentHour(), 12);
    EXPECT_FALSE(chart.isTicking());
    EXPECT_EQ(chart.accessibleName(), QStringLiteral("Takings by hour today"));

    chart.show();
    EXPECT_TRUE(chart.isTicking());
    now = test::dateAt("2025-09-18T13:03:00+01:00");
    // The hour moves on only at the timeline's next step.
    EXPECT_EQ(chart.currentHour(), 12);
    // Calls the timer's step directly instead of waiting five minutes for it. Until then the chart
    // keeps the hour it last read, even though the clock already says 13:03.
    chart.tick();
    EXPECT_EQ(chart.currentHour(), 13);

    chart.hide();
    EXPECT_FALSE(chart.isTicking());

    // Inside a tab that closes with the popover.
    QWidget popover;
    // The popover is the parent, so it owns and deletes this chart. The chart gets no show() or
    // hide() of its own: Qt passes the parent's visibility on to it, and the timer has to follow
    // that too.
    auto* inside = new HourlyChart(std::vector<double>(24, 1.0), &popover);
    popover.show();
    EXPECT_TRUE(inside->isTicking());
    popover.hide();
    EXPECT_FALSE(inside->isTicking());
}

TEST(RevenueFeed, rowsAreRefilledByPositionAndRepeatedIdsAllShow) {
    // Two entries share the id "a", and both must get a row. The last id is "b", so both rows
    // above it keep their dividers.
    RevenueFeed feed({entry("a", Kind::payment, 10, "first"), entry("a", Kind::payment, 10, "again"),
                      entry("b", Kind::refund, -5, "last")},
                     QStringLiteral("nothing yet"));
    EXPECT_EQ(titles(feed), (std::vector<std::string>{"first", "again", "last"}));
    EXPECT_EQ(feed.visibleDividers(), (std::vector<bool>{true, true, false}));
    const RevenueFeedRow* firstRow = feed.rows().front();

    // The id changes from "a" to "c" and yet the first widget is the same one, because rows are
    // reused by position and not matched by id. The two surplus rows must go, and the reused one
    // must drop its old divider and figure, as a payout of 0 has none to show.
    feed.setEntries({entry("c", Kind::payout, 0, "only")});
    EXPECT_EQ(titles(feed), (std::vector<std::string>{"only"}));
    EXPECT_EQ(feed.rows().front(), firstRow);
    EXPECT_EQ(feed.visibleDividers(), (std::vector<bool>{false}));
    EXPECT_TRUE(feed.rows().front()->figure().isHidden());
    EXPECT_EQ(feed.rows().front()->texts().symbol, "building.columns");
}

TEST(RevenueMRRView, cardsAndTheSubscriptionFeed) {
    RevenueBoard board;
    board.mrr = 4980;
    board.activeSubscriptions = 120;
    board.newMRR = 100;
    board.churnedMRR = 40;
    // Payment and refund surround the subscription events, so the feed has to skip entries at the
    // start and in the middle and still keep "joined" before "left".
    board.feed = {entry("p", Kind::payment, 10, "paid"), entry("n", Kind::newSubscription, 29, "joined"),
                  entry("r", Kind::refund, -10, "refunded"), entry("c", Kind::canceled, 0, "left")};
    RevenueMRRView view(board, "7d");
    EXPECT_EQ(view.mrrCard().value, "$4,980");
    EXPECT_EQ(view.mrrCard().detail, "120 active");
    EXPECT_EQ(view.netNewCard().value, "+$60.00");
    EXPECT_EQ(view.netNewCard().detail, "$100 new \u00B7 $40.00 churned \u00B7 7d");
    EXPECT_EQ(titles(view.feed()), (std::vector<std::string>{"joined", "left"}));

    // Keeps the payment and the refund only, which leaves the subscription feed empty. The braces
    // copy both entries before the assignment replaces the vector they come from.
    board.feed = {board.feed[0], board.feed[2]};
    // Only the MRR is cleared. The new and churned figures stay, so the second card keeps its
    // amounts and changes just its period text.
    board.mrr.reset();
    view.setBoard(board, "Today");
    EXPECT_EQ(view.mrrCard().value, "\u2013");
    EXPECT_EQ(view.netNewCard().detail, "$100 new \u00B7 $40.00 churned \u00B7 Today");
    EXPECT_TRUE(view.feed().rows().empty());
    EXPECT_EQ(view.feed().emptyNote().text().toStdString(), RevenueMRRModel::emptyNote);
}

} // namespace
} // namespace tw
