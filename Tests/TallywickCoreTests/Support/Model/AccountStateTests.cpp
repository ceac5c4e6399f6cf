// Account states: status texts, severity and menu-bar titles, also for values that are not finite.
#include "Support/Model/AccountState.hpp"

#include "Foundation/NumberText.hpp"
#include "HostAPI/KeychainError.hpp"
#include "Providers/ProviderDescriptor.hpp"
#include "Support/Model/Formatting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using Style = DisplaySettings::StatusItemStyle;

// Inside this namespace the name hides the C library's nan function, so a call such as nan("")
// would not compile here. NaN compares false with everything, which is why the tables below give
// it rows of its own.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// A fixed instant instead of the clock. snapshotOf stamps each reading with it, so the staleness
// test can state ages as plain offsets from it.
const Date now = Date::fromTimeIntervalSinceReferenceDate(780000000);

// A reading built field by field: Reading(80).limit(100).
struct Reading {
    double used = 0;
    // The trailing underscore keeps the field apart from the setter limit(), since a class cannot
    // have a data member and a member function of one name. Left unset it means "no limit", which
    // is a different case from a limit of 0.
    std::optional<double> limit_;
    std::optional<double> remaining_;
    UsageUnit unit_ = UsageUnit::credits;
    // Today's spend of an attached summary in euros, when set.
    std::optional<double> todaySpend_;

    // The default gives a reading of 0 without limit, remaining or spend, for tests that only care
    // whether a reading exists. Being explicit, it stops a bare number from turning into a
    // Reading.
    explicit Reading(double used = 0)
        : used(used) {}
    // Returns a changed copy, so it works on a temporary in a table row and can be chained. Each
    // setter writes a field of its own, so the order of the calls makes no difference.
    Reading limit(double v) const {
        return with([v](Reading& r) { r.limit_ = v; });
    }
    Reading remaining(double v) const {
        return with([v](Reading& r) { r.remaining_ = v; });
    }
    Reading unit(UsageUnit v) const {
        return with([v](Reading& r) { r.unit_ = v; });
    }
    Reading spentToday(double v) const {
        return with([v](Reading& r) { r.todaySpend_ = v; });
    }

private:
    // Copies the reading, lets the callable change the copy and returns that. The original stays
    // as it was, which lets a const reading serve several cases.
    template <class F> Reading with(F f) const {
        Reading copy = *this;
        f(copy);
        return copy;
    }
};

// Turns the short test form into the snapshot the code under test takes. Optional fields are
// handed over as they are, so an unset limit stays unset and does not become 0.
UsageSnapshot snapshotOf(const Reading& r) {
    UsageSnapshot s;
    s.used = r.used;
    s.limit = r.limit_;
    s.remaining = r.remaining_;
    s.unit = r.unit_;
    s.fetchedAt = now;
    // Tests whether a spend was set, not whether it is above zero: spentToday(0) still attaches a
    // summary, and the row that expects "€0" depends on it.
    if (r.todaySpend_) {
        // The window figure 999 differs from each expected text, so a mix-up of window and today
        // would show up as a failure. The lower-case code must still come out as the euro sign.
        s.spendSummary = SpendSummary(UsageUnit::usd, *r.todaySpend_, 0, 999, 0, 30, std::nullopt, "", {}, "test",
                                      false, false, false, true, "eur");
    }
    return s;
}

// Sets only the label, the symbol and, if given, the snapshot; the other fields keep their
// defaults. Passing nullopt leaves the snapshot unset, which stands for an account that has not
// been read yet.
AccountState stateWith(std::string label, std::optional<Reading> reading) {
    AccountState state;
    state.account.label = std::move(label);
    state.descriptor.symbolName = "bolt.fill";
    if (reading) {
        state.snapshot = snapshotOf(*reading);
    }
    return state;
}

// The rows fix the order in which a figure is chosen. The percentage style needs a positive limit
// and otherwise falls back to what remains, then to today's spend, then to nothing. The bar has no
// such fallback and leaves just the label.
TEST(AccountState, statusTextPerStyle) {
    struct Case {
        std::string name;
        Style style;
        std::optional<Reading> reading;
        std::string text;
    };
    // Shares are held between 0 and 100 before they are written: 150 of 100 gives 100%, -5 gives
    // 0%. A remaining amount worked out from the limit stops at 0, so 130 used of 100 leaves 0,
    // not -30. With no figure at all, the percentage style keeps the blank after the label and the
    // remaining style drops it.
    const std::vector<Case> table{
        {"percentage of a limit", Style::percentage, Reading(80).limit(100), "Work 80%"},
        {"percentage clamps above", Style::percentage, Reading(150).limit(100), "Work 100%"},
        {"percentage clamps below", Style::percentage, Reading(-5).limit(100), "Work 0%"},
        {"percentage rounds halves up", Style::percentage, Reading(0.5).limit(100), "Work 1%"},
        {"percentage of a NaN use", Style::percentage, Reading(nan).limit(100), "Work 0%"},
        {"zero limit shows remaining", Style::percentage, Reading(5).limit(0).remaining(12500), "Work 12k"},
        {"zero limit without remaining", Style::percentage, Reading(5).limit(0), "Work 0"},
        {"no limit, remaining", Style::percentage, Reading(5).remaining(12.5).unit(UsageUnit::usd), "Work $12.50"},
        {"no limit, no remaining: today's spend", Style::percentage, Reading(5).spentToday(12.5), "Work €12.50"},
        {"nothing to show keeps the blank", Style::percentage, Reading(5), "Work "},
        {"remaining", Style::remaining, Reading(60).limit(100).remaining(12.5).unit(UsageUnit::usd), "Work $12.50"},
        {"remaining of a percent quota", Style::remaining,
         Reading(59.5).limit(100).remaining(40.5).unit(UsageUnit::percent), "Work 41%"},
        {"remaining from the limit", Style::remaining, Reading(30).limit(100), "Work 70"},
        {"remaining from an overdrawn limit", Style::remaining, Reading(130).limit(100), "Work 0"},
        {"remaining from a NaN use", Style::remaining, Reading(nan).limit(100), "Work 0"},
        {"remaining: today's spend", Style::remaining, Reading(5).spentToday(0), "Work €0"},
        {"remaining: nothing", Style::remaining, Reading(5), "Work"},
        {"bar", Style::bar, Reading(30).limit(100), "Work \u25AE\u25AE\u25AF\u25AF\u25AF"},
        {"bar of a full quota", Style::bar, Reading(250).limit(100), "Work \u25AE\u25AE\u25AE\u25AE\u25AE"},
        {"bar without a positive limit", Style::bar, Reading(30).limit(0).remaining(3), "Work"},
        {"icon only", Style::iconOnly, Reading(80).limit(100), "Work"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        // The second argument asks for the label in front of the figure. A new state is built for
        // each row, so no row can influence the next.
        EXPECT_EQ(stateWith("Work", c.reading).statusText(c.style, true), c.text);
    }
}

// Covers the label part on its own: left out on request, shortened when long, and stripped of
// surrounding blanks and line ends.
TEST(AccountState, statusTextLabels) {
    const Reading reading = Reading(80).limit(100);
    EXPECT_EQ(stateWith("Work", reading).statusText(Style::percentage, false), "80%");
    // The label has twelve characters and the status text allows eight, so seven are kept and the
    // ellipsis takes the eighth place.
    EXPECT_EQ(stateWith("Engineering1", reading).statusText(Style::percentage, true), "Enginee\u2026 80%");
    EXPECT_EQ(stateWith("  Ops \n", reading).statusText(Style::percentage, true), "Ops 80%");
    // Without a reading only the label (or nothing) shows, whatever the style.
    for (const auto style : allCases<Style>()) {
        SCOPED_TRACE(std::string(rawValue(style)));
        EXPECT_EQ(stateWith("Engineering1", std::nullopt).statusText(style, true), "Enginee\u2026");
        // With neither reading nor label the result is an empty string, without the blank that
        // would otherwise join the two parts.
        EXPECT_EQ(stateWith("Work", std::nullopt).statusText(style, false), "");
    }
}

// Takes a snapshot and no account state. A stated remaining amount is shown as it is, even below
// zero, while one derived from limit minus used stops at 0: 30 of 100 gives 70, 130 of 100 gives
// 0.
TEST(AccountState, fallbackValueIsTheMainFigure) {
    struct Case {
        std::string name;
        Reading reading;
        std::optional<std::string> text;
    };
    // Percentages round to a whole number, so 40.5 becomes 41%, and a value too large for 64 bits
    // ends at the largest one. Spend is written with grouped digits, so 1500 is "€1,500" and not
    // "1.5k".
    const std::vector<Case> table{
        {"remaining dollars", Reading(0).remaining(-12.5).unit(UsageUnit::usd), "-$12.50"},
        {"left of the limit", Reading(30).limit(100), "70"},
        {"left of an overdrawn limit", Reading(130).limit(100), "0"},
        {"percent rounded", Reading(0).remaining(40.5).unit(UsageUnit::percent), "41%"},
        {"percent NaN", Reading(0).remaining(nan).unit(UsageUnit::percent), "0%"},
        {"percent beyond the range", Reading(0).remaining(1e300).unit(UsageUnit::percent), "9223372036854775807%"},
        {"counts without a unit word", Reading(0).remaining(1234).unit(UsageUnit::visitors), "1.2k"},
        {"domains without a unit word", Reading(0).remaining(1).unit(UsageUnit::domains), "1"},
        {"today's spend", Reading(5).spentToday(1500), "€1,500"},
        {"nothing", Reading(5), std::nullopt},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        // Both sides are optional strings, so "no figure" has to be nullopt; an empty string would
        // fail the last row.
        EXPECT_EQ(AccountState::fallbackValue(snapshotOf(c.reading)), c.text);
    }
}

// Age is measured from the snapshot's fetch time to the given instant and must exceed the
// threshold: exactly 900 seconds against 900 is still fresh, 900.5 is not.
TEST(AccountState, isStaleOnlyWhenStrictlyOlderThanTheThreshold) {
    // Without a reading there is no age to measure, so the answer is false even at a threshold of
    // 0.
    EXPECT_FALSE(stateWith("", std::nullopt).isStale(now, 0));
    const AccountState state = stateWith("", Reading());
    EXPECT_FALSE(state.isStale(now.addingTimeInterval(900), 900));
    EXPECT_TRUE(state.isStale(now.addingTimeInterval(900.5), 900));
    // A reading from the future (the clock went back) is 0 seconds old.
    EXPECT_FALSE(state.isStale(now.addingTimeInterval(-5000), 0));
}

TEST(AccountState, keychainFlagsFromTheErrorText) {
    struct Case {
        // Has to be a std::string that owns its text. The what() pointers in the table belong to
        // temporary errors that are gone once the table is built, so a plain pointer would dangle.
        std::optional<std::string> error;
        bool approval;
    };
    // The state keeps only the message, not the error object, so the decision rests on its
    // wording. The upper-case row shows that letter case does not matter.
    const std::vector<Case> table{
        {std::nullopt, false},
        {KeychainError::ownershipRequired("tallywick.a").what(), true},
        {KeychainError::interactionRequired("Claude Code-credentials").what(), true},
        {KeychainError::accessDenied("tallywick.a").what(), true},
        {"UNLOCK YOUR KEYRING WHEN IT ASKS", true},
        // Failures an unlock does not mend offer no unlock.
        {KeychainError::unexpectedStatus(-25291).what(), false},
        {KeychainError::unexpectedStatus(-25291, KeychainError::Reason::refused, "no").what(), false},
        {KeychainError::notFound("tallywick.a").what(), false},
        {"The key was rejected (401).", false},
        {"", false},
    };
    for (const auto& c : table) {
        // Prints "absent" for the row without an error, to tell it from the row with an empty
        // message.
        SCOPED_TRACE(c.error.value_or("absent"));
        AccountState state = stateWith("", std::nullopt);
        state.errorMessage = c.error;
        EXPECT_EQ(state.needsKeychainApproval(), c.approval);
        // Keyring items have no owning build: nothing sends the user to take them over.
        EXPECT_FALSE(state.needsKeyOwnership());
    }
}

// The rows fix a precedence: a needed user action wins over everything, then an error without any
// reading, and otherwise the descriptor's own symbol shows. An error beside an existing reading
// therefore leaves the symbol unchanged.
TEST(AccountState, statusSymbolName) {
    struct Case {
        std::string name;
        bool needsUserAction;
        bool hasSnapshot;
        std::optional<std::string> error;
        std::string symbol;
    };
    const std::vector<Case> table{
        {"healthy", false, true, std::nullopt, "bolt.fill"},
        {"never fetched", false, false, std::nullopt, "bolt.fill"},
        {"failed before any reading", false, false, "timed out", "exclamationmark.circle"},
        {"failed after a reading: last figures stay", false, true, "timed out", "bolt.fill"},
        {"user must act", true, true, "key rejected", "exclamationmark.triangle.fill"},
        {"user must act, no reading", true, false, "key missing", "exclamationmark.triangle.fill"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        // The explicit optional is needed because Reading and nullopt have no common type for the
        // conditional operator.
        AccountState state = stateWith("", c.hasSnapshot ? std::optional<Reading>(Reading()) : std::nullopt);
        state.needsUserAction = c.needsUserAction;
        state.errorMessage = c.error;
        EXPECT_EQ(state.statusSymbolName(), c.symbol);
    }
}

// A text that fits is returned trimmed but whole. A longer one keeps maxLength - 1 characters plus
// the ellipsis, so the result never exceeds the maximum; at a maximum of 1 only the ellipsis is
// left.
TEST(AccountState, shortLabelCountsUserPerceivedCharacters) {
    struct Case {
        std::string text;
        int64_t maxLength;
        std::string label;
    };
    const std::string coder = "\U0001F469\u200D\U0001F4BB"; // one character of three code points
    // Several rows would fail if code points were counted. Three coder emoji are nine code points
    // yet fit into 3, and the accented "e, t, e" is five code points but three characters, so it
    // fits into 4.
    const std::vector<Case> table{
        {"  Work  ", 8, "Work"},
        {"12345678", 8, "12345678"},
        {"123456789", 8, "1234567\u2026"},
        {"Engineering1", 8, "Enginee\u2026"},
        {coder + coder + coder, 3, coder + coder + coder},
        {coder + coder + coder, 2, coder + "\u2026"},
        {"e\u0301te\u0301", 4, "e\u0301te\u0301"},
        {"ab", 1, "\u2026"},
        {"", 8, ""},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AccountState::shortLabel(c.text, c.maxLength), c.label);
    }
}

TEST(AccountState, miniBarFillsTheRoundedShare) {
    struct Case {
        double percent;
        int64_t width;
        std::string bar;
    };
    const std::vector<Case> table{
        {0, 5, "\u25AF\u25AF\u25AF\u25AF\u25AF"},
        {10, 5, "\u25AE\u25AF\u25AF\u25AF\u25AF"},
        {30, 5, "\u25AE\u25AE\u25AF\u25AF\u25AF"},
        {50, 5, "\u25AE\u25AE\u25AE\u25AF\u25AF"},
        {100, 5, "\u25AE\u25AE\u25AE\u25AE\u25AE"},
        {180, 5, "\u25AE\u25AE\u25AE\u25AE\u25AE"},
        // Never wider than the width, whatever the share.
        {-50, 5, "\u25AF\u25AF\u25AF\u25AF\u25AF"},
        {-1e300, 5, "\u25AF\u25AF\u25AF\u25AF\u25AF"},
        {1e300, 5, "\u25AE\u25AE\u25AE\u25AE\u25AE"},
        {nan, 5, "\u25AF\u25AF\u25AF\u25AF\u25AF"},
        {50, 2, "\u25AE\u25AF"},
        {50, 0, ""},
    };
    for (const auto& c : table) {
        // Names the row by its numbers, since the cases carry no name of their own.
        SCOPED_TRACE(NumberText::shortest(c.percent) + " of " + NumberText::integer(c.width));
        EXPECT_EQ(AccountState::miniBar(c.percent, c.width), c.bar);
    }
}

TEST(ProviderDescriptorSummary, copiesTheNineFieldsOfTheDescriptor) {
    ProviderDescriptor descriptor;
    descriptor.id = ProviderID::stripe;
    descriptor.displayName = "Stripe";
    descriptor.unit = UsageUnit::usd;
    descriptor.ledgerSide = LedgerSide::revenue;
    descriptor.source = SourceKind::localFile;
    descriptor.dashboardURL = "https://dashboard.example.com";
    descriptor.accentHex = 0x635BFF;
    descriptor.symbolName = "creditcard";
    descriptor.caveat = "Payouts only";
    // Set although the summary has no argument for it below: the comparison must hold whatever
    // this flag says.
    descriptor.reportsWindowAsRange = true;

    const ProviderDescriptorSummary summary(descriptor);
    // The arguments come in another order than the assignments above: accent, symbol and dashboard
    // address first, then source and caveat. Several are strings, so the compiler would not notice
    // two of them being swapped.
    EXPECT_EQ(summary, ProviderDescriptorSummary(ProviderID::stripe, "Stripe", UsageUnit::usd, LedgerSide::revenue,
                                                 0x635BFF, "creditcard", "https://dashboard.example.com",
                                                 SourceKind::localFile, "Payouts only"));
    // Checked one by one as well, so that a field is still covered if the equality operator should
    // not compare it.
    EXPECT_EQ(summary.dashboardURL, "https://dashboard.example.com");
    EXPECT_EQ(summary.caveat, "Payouts only");
    EXPECT_EQ(summary.source, SourceKind::localFile);
}

} // namespace
} // namespace tw
