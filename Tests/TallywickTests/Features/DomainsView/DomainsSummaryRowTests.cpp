// The domains row on screen: its click opens the board, a republished board updates it in place.
#include "Features/DomainsView/DomainsSummaryRow.hpp"

#include "Features/DomainsView/DomainsSummary.hpp"
#include "Foundation/Clock.hpp"
#include "TallywickTests/Features/DomainsView/DomainFixtures.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>

namespace tw {
namespace {

using namespace test;

TEST(DomainsSummaryRow, opensTheBoardAndFollowsNewBoards) {
    // The row is given no time or calendar, so both overrides must be in place before it is built
    // and stay alive through setBoard; without them the days left would follow the machine's date
    // and zone.
    Clock::ScopedOverride clock(domainNow());
    TimeZone::ScopedOverride zone("Europe/London");
    int opened = 0;
    DomainsSummaryRow row(boardOf({registrar(1, "Main", std::vector{domainIn("a.io", 12)})}), [&] { ++opened; });
    EXPECT_EQ(row.summary().badge, "12d");
    QAbstractButton* button = row.button();
    button->click();
    EXPECT_EQ(opened, 1);

    // The domain and its 12 days are unchanged; only the failure differs, so the badge moves from
    // "12d" to "fix" while the kept domain still counts in the subtitle.
    row.setBoard(boardOf({failing(registrar(1, "Main", std::vector{domainIn("a.io", 12)}), "Rejected.", true)}));
    EXPECT_EQ(row.button(), button);
    EXPECT_EQ(row.summary().badge, "fix");
    EXPECT_EQ(row.summary().subtitle, "1 domain \u00B7 1 due in 30 days");
}

} // namespace
} // namespace tw
