// One event's figure, symbol and lines: the recurring-revenue chip wins over everything, a failed
// charge keeps its amount unsigned in orange, other amounts carry "+" or the minus sign U+2212, and
// an amount of 0 shows nothing. The feed's dividers follow every row whose id differs from the last.
#include "Features/RevenueViews/RevenueFeedModel.hpp"
#include "Features/RevenueViews/RevenueFeedRowModel.hpp"
#include "SFSymbols/SymbolTable.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using Kind = RecentActivity::Kind;
using Figure = RevenueFeedRowModel::Figure;

// The name, currency and time are fixed, so a case differs only in what it passes. The line texts
// checked further down rely on these values: "Ada Lovelace" as title, "Shop" as account and 08:55
// UTC as the time. Leaving out mrrDelta means the event reports no recurring change at all, which
// is distinct from reporting a change of 0.
RevenueBoard::Entry entry(std::string id, Kind kind, double amount, std::optional<double> mrrDelta = std::nullopt,
                          std::string detail = "Pro plan") {
    RevenueBoard::Entry e;
    e.activity = RecentActivity(std::move(id), "Ada Lovelace", std::move(detail), amount, "usd",
                                test::dateAt("2025-09-18T08:55:00Z"), kind, mrrDelta);
    e.account = "Shop";
    e.providerID = "stripe";
    return e;
}

TEST(RevenueFeedRowModel, figureTakesTheFirstRuleThatApplies) {
    struct Case {
        const char* name;
        Kind kind;
        double amount;
        std::optional<double> mrrDelta;
        std::optional<Figure> expected;
    };
    // Each row is settled by the first rule that fits. A failed payment of 30 with a delta of -30
    // becomes the "/mo" chip in the error colour, while without the delta it stays a plain orange
    // "$30.00". A delta of 0 does not count as a chip, so the renewal falls through to its amount
    // and shows "+$29.00". With both at 0 there is no figure. The last Figure field is true just
    // for the chip.
    const Case cases[] = {
        {"refund", Kind::refund, -12.5, std::nullopt, Figure{"\u2212$12.50", RevenueTint::error, false}},
        {"payment", Kind::payment, 1250, std::nullopt, Figure{"+$1,250", RevenueTint::primary, false}},
        {"payment of 0", Kind::payment, 0, std::nullopt, std::nullopt},
        {"failed payment", Kind::paymentFailed, 30, std::nullopt, Figure{"$30.00", RevenueTint::orange, false}},
        {"failed payment with MRR", Kind::paymentFailed, 30, -30, Figure{"\u2212$30.00/mo", RevenueTint::error, true}},
        {"new subscription", Kind::newSubscription, 29, 29, Figure{"+$29.00/mo", RevenueTint::success, true}},
        {"MRR change of 0", Kind::renewal, 29, 0, Figure{"+$29.00", RevenueTint::primary, false}},
        {"cancellation without money", Kind::canceled, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the activity is handed over, so the figure cannot depend on the account or provider
        // of the entry.
        EXPECT_EQ(RevenueFeedRowModel::figure(entry("evt", c.kind, c.amount, c.mrrDelta).activity), c.expected);
    }
}

TEST(RevenueFeedRowModel, everyKindHasItsSymbolAndTint) {
    struct Case {
        Kind kind;
        const char* symbol;
        RevenueTint tint;
    };
    // The table is written out by hand, so a kind added to the enum is not checked here until it
    // gets a row of its own.
    const Case cases[] = {
        {Kind::payment, "dollarsign", RevenueTint::success},
        {Kind::newSubscription, "plus", RevenueTint::success},
        {Kind::renewal, "arrow.triangle.2.circlepath", RevenueTint::success},
        {Kind::trialStarted, "clock", RevenueTint::accent},
        {Kind::trialConverted, "checkmark", RevenueTint::success},
        {Kind::canceled, "minus", RevenueTint::secondaryText},
        {Kind::paymentFailed, "exclamationmark", RevenueTint::orange},
        {Kind::refund, "arrow.uturn.backward", RevenueTint::secondaryText},
        {Kind::dispute, "exclamationmark.triangle", RevenueTint::error},
        {Kind::payout, "building.columns", RevenueTint::secondaryText},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RevenueFeedRowModel::symbol(c.kind), c.symbol);
        EXPECT_EQ(RevenueFeedRowModel::tint(c.kind), c.tint) << c.symbol;
        // A name without a drawing would leave the row's icon blank.
        EXPECT_TRUE(SymbolTable::contains(c.symbol)) << c.symbol;
    }
}

TEST(RevenueFeedRowModel, linesKeepTheirShapeWhateverTheyHold) {
    // Three hours and five minutes after the fixed 08:55 event, which is where "3h 5m ago" comes
    // from.
    const Date now = test::dateAt("2025-09-18T12:00:00Z");
    const auto texts = RevenueFeedRowModel::texts(entry("evt_1", Kind::payment, 49), now);
    EXPECT_EQ(texts.title, "Ada Lovelace");
    EXPECT_EQ(texts.detail, "Pro plan \u00B7 Shop");
    EXPECT_EQ(texts.time, "3h 5m ago");
    // An empty detail does not drop the separator: the line still reads as detail, dot, account,
    // with nothing in front.
    EXPECT_EQ(RevenueFeedRowModel::texts(entry("evt_2", Kind::payment, 49, std::nullopt, ""), now).detail,
              " \u00B7 Shop");
}

TEST(RevenueFeedRowModel, changeArrowsAndTheSortChevronHaveDrawings) {
    // These names do not come from symbol(), so the loop over the kinds never looks them up and
    // they need their own check.
    for (const char* name : {"arrow.up.right", "arrow.down.right", "chevron.down"}) {
        EXPECT_TRUE(SymbolTable::contains(name)) << name;
    }
}

TEST(RevenueFeedModel, dividersFollowRowsWhoseIdDiffersFromTheLast) {
    struct Case {
        std::vector<std::string> ids;
        std::vector<bool> dividers;
    };
    // The comparison is by id and not by position. In b, a, b the last id is "b", so the first row
    // loses its divider as well and only "a" keeps one, giving false, true, false.
    const Case cases[] = {
        {{}, {}},
        {{"a"}, {false}},
        {{"a", "b", "c"}, {true, true, false}},
        // A repeated id keeps both rows; only a row sharing the last entry's id goes without.
        {{"a", "a", "b"}, {true, true, false}},
        {{"b", "a", "b"}, {false, true, false}},
    };
    for (const Case& c : cases) {
        std::vector<RevenueBoard::Entry> entries;
        for (const std::string& id : c.ids) {
            // Kind and amount stay the same throughout, which leaves the id as the only thing that
            // can change the result.
            entries.push_back(entry(id, Kind::payment, 1));
        }
        EXPECT_EQ(RevenueFeedModel::dividers(entries), c.dividers) << testing::PrintToString(c.ids);
    }
}

} // namespace
} // namespace tw
