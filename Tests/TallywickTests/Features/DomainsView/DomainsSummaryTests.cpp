// The domains row's subtitle and badge: counts without acknowledged domains, grouping, the badge
// ladder (fix, dash, expired, days) and its colours, a failing registrar that still lists domains.
#include "Features/DomainsView/DomainsSummary.hpp"

#include "TallywickTests/Features/DomainsView/DomainFixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

using detail::DomainColor;
using detail::DomainsSummary;
using namespace test;

// Calls subtitleText with bare counts, so wording is checked without building a board. One domain
// takes the singular, 1204 gains a comma, and a due count of zero switches to words instead of
// printing a 0.
TEST(DomainsSummaryRow, countsDomainsAndThoseDueWithGrouping) {
    const struct {
        size_t domains, due;
        const char* text;
    } cases[] = {
        {0, 0, "0 domains \u00B7 none due soon"},
        {1, 1, "1 domain \u00B7 1 due in 30 days"},
        {12, 3, "12 domains \u00B7 3 due in 30 days"},
        {1204, 0, "1,204 domains \u00B7 none due soon"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DomainsSummary::subtitleText(c.domains, c.due), c.text);
    }
}

// Each case builds a whole board and checks subtitle and badge together, because they can
// disagree: a failing account shows "fix" while its domain 45 days away still counts as one domain
// with none due. The failure flag decides this: with true the badge is "fix", with false a domain
// at 12 days keeps "12d".
TEST(DomainsSummaryRow, badgesTheMostUrgentFigure) {
    // Shared by two cases so that the acknowledged key comes from the very record on the board. At
    // 2 days it would be the nearest date and count as due; once acknowledged, far.io sets "200d"
    // and the subtitle drops to one domain with none due.
    const auto quiet = domainIn("quiet.io", 2);
    const struct {
        const char* name;
        std::vector<AccountState> states;
        // Keys from acknowledgementKey(), not domain names; an empty set leaves every domain
        // counted.
        std::set<std::string> acknowledged;
        const char* subtitle;
        const char* badge;
        // Checked apart from the text because day badges share a format but not a colour: 0 days
        // is critical, 12 is warning and 200 is secondary.
        DomainColor color;
    } cases[] = {
        {"one domain expiring today",
         {registrar(1, "Main", std::vector{domainIn("today.io", 0)})},
         {},
         "1 domain \u00B7 1 due in 30 days",
         "0d",
         DomainColor::critical},
        {"all acknowledged, an unavailable account needing a key",
         {registrar(1, "Main", std::vector{quiet}),
          failing(registrar(2, "Lost", std::nullopt), "Paste the key.", true)},
         {quiet.acknowledgementKey()},
         "0 domains \u00B7 none due soon",
         "fix",
         DomainColor::error},
        {"first entry expired two days ago",
         {registrar(1, "Main", std::vector{domainIn("old.io", -2), domainIn("new.io", 90)})},
         {},
         "2 domains \u00B7 1 due in 30 days",
         "expired",
         DomainColor::critical},
        {"a failing registrar that still lists domains",
         {failing(registrar(1, "Rejected", std::vector{domainIn("kept.io", 45)}), "The key was rejected.", true)},
         {},
         "1 domain \u00B7 none due soon",
         "fix",
         DomainColor::error},
        {"a failure that needs nothing from the user keeps the date",
         {failing(registrar(1, "Limited", std::vector{domainIn("kept.io", 12)}), "Rate limited.", false),
          registrar(2, "New", std::nullopt, false)},
         {},
         "1 domain \u00B7 1 due in 30 days",
         "12d",
         DomainColor::warning},
        {"only undated domains",
         {registrar(1, "Main", std::vector{domainIn("a.io", std::nullopt), domainIn("b.io", std::nullopt)})},
         {},
         "2 domains \u00B7 none due soon",
         "\u2014",
         DomainColor::tertiaryText},
        {"acknowledged domains never set the badge",
         {registrar(1, "Main", std::vector{quiet, domainIn("far.io", 200)})},
         {quiet.acknowledgementKey()},
         "1 domain \u00B7 none due soon",
         "200d",
         DomainColor::secondaryText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Time and calendar are passed in here, so this test needs no clock or zone override.
        const auto summary = DomainsSummary::make(boardOf(c.states, c.acknowledged), domainNow(), londonCalendar());
        EXPECT_EQ(summary.subtitle, c.subtitle);
        EXPECT_EQ(summary.badge, c.badge);
        EXPECT_EQ(summary.badgeColor, c.color);
    }
}

} // namespace
} // namespace tw
