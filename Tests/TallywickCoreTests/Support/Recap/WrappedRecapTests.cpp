// The recap's slides from account states: which slides appear, their figures, texts and items,
// and the currency rule (revenue in the currency that earned most, costs only in that currency).
#include "Support/Recap/WrappedRecap.hpp"

#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tw {
namespace {

using test::dateAt;
using Kind = WrappedRecap::Kind;

// The test timestamps end in Z, so a UTC calendar puts each one on the day it names. Weekday
// headlines such as "Wednesday, 4 March" then come out the same in any local time zone.
Calendar utc() {
    return Calendar(TimeZone::utc());
}

// 3 to 5 March 2026.
const DateInterval period(dateAt("2026-03-03T00:00:00Z"), dateAt("2026-03-05T23:59:59Z"));

// A short description of one account, which state() expands into a full AccountState. Designated
// initializers must follow the declaration order, so moving a field here breaks the tests that set
// it. The defaults describe a dollar cost account that counts in the totals.
struct Account {
    std::string label;
    LedgerSide side = LedgerSide::cost;
    // The figure for the whole period. It is passed on as given and is not derived from days, so a
    // test that uses both has to keep them in agreement, as 100 + 300 + 50 = 450 does for the shop
    // in the full story.
    double value = 0;
    std::string currency = "USD";
    std::vector<double> days = {}; // daily values from 3 March on; empty: one figure without a series
    int64_t tokens = 0;
    bool countsInTotals = true;
    UsageUnit unit = UsageUnit::usd;
    ProviderID provider = ProviderID::openrouter;
};

// Builds the state the way the recap reads it: the account and descriptor give name, side and
// colour, and the snapshot's spend summary gives the figures. The unit goes into the descriptor,
// the snapshot and the summary so that the three agree. The random id keeps accounts with equal
// labels apart.
AccountState state(const Account& a) {
    AccountState s;
    s.account.id = UUID();
    s.account.label = a.label;
    s.account.providerID = a.provider;
    s.account.countsInTotals = a.countsInTotals;
    s.descriptor.id = a.provider;
    s.descriptor.displayName = "Provider " + a.label;
    s.descriptor.ledgerSide = a.side;
    s.descriptor.unit = a.unit;
    s.descriptor.accentHex = 0x336699;
    std::vector<DailySpend> daily;
    for (size_t i = 0; i < a.days.size(); ++i) {
        DailySpend day;
        // Day i is midnight UTC on 3 March plus i times 86,400 seconds, so index 2 is 5 March, the
        // last day inside the period. UTC has no clock changes, so each step lands on midnight
        // again.
        day.day =
            Date{dateAt("2026-03-03T00:00:00Z").timeIntervalSinceReferenceDate + 86400.0 * static_cast<double>(i)};
        day.value = a.days[i];
        // With days {20, 20, 20} and 2,400,000 tokens the series holds 2,400,000, 0 and 0.
        // Repeating the amount on each day would triple the total. An account without days carries
        // its tokens in the summary alone.
        day.tokens = i == 0 ? a.tokens : 0; // narrowing re-sums the tokens per day
        daily.push_back(day);
    }
    UsageSnapshot snapshot;
    snapshot.unit = a.unit;
    // These arguments are positional, and several neighbours share a type, so a swap would still
    // compile. The account's value and tokens stand beside the daily series, and the currency
    // comes last.
    snapshot.spendSummary = SpendSummary(a.unit, 0, 0, a.value, a.tokens, 3, std::nullopt, "", daily, "test", false,
                                         false, a.tokens > 0, std::nullopt, a.currency);
    s.snapshot = snapshot;
    return s;
}

// Keeps the accounts in the order given, which matters where equal values are listed in state
// order.
WrappedRecap recap(const std::vector<Account>& accounts) {
    std::vector<AccountState> states;
    for (const Account& a : accounts) {
        states.push_back(state(a));
    }
    return WrappedRecap(states, period, "March so far", utc());
}

// Comparing this list checks which slides exist and their order in one step.
std::vector<Kind> kinds(const WrappedRecap& r) {
    std::vector<Kind> out;
    for (const auto& slide : r.slides) {
        out.push_back(slide.kind);
    }
    return out;
}

// The result points into r.slides, so the recap must outlive it. It is null when the slide is
// absent, which the tests use to check that a slide was left out.
const WrappedRecap::Slide* find(const WrappedRecap& r, Kind kind) {
    for (const auto& slide : r.slides) {
        if (slide.kind == kind) {
            return &slide;
        }
    }
    return nullptr;
}

// Covers three ways of having nothing to tell: no accounts, an account without a snapshot, and a
// snapshot without a spend summary.
TEST(WrappedRecap, withoutFiguresOnlyTheOpeningAndClosingSlidesRemain) {
    AccountState bare;
    bare.account.label = "No snapshot";
    AccountState noSummary = bare;
    noSummary.snapshot = UsageSnapshot();
    for (const std::vector<AccountState>& states : {std::vector<AccountState>{}, {bare, noSummary}}) {
        const WrappedRecap r(states, period, "Today", utc());
        EXPECT_EQ(kinds(r), (std::vector<Kind>{Kind::intro, Kind::outro}));
        EXPECT_FALSE(r.hasStory());
        EXPECT_EQ(r.period, "Today");
        EXPECT_EQ(r.slides[0].kicker, "Today");
        EXPECT_EQ(r.slides[0].headline, "Your Tallywick Wrapped");
        EXPECT_EQ(r.slides[0].caption, "What your apps earned and what your tools got done.");
        EXPECT_FALSE(r.slides[0].value);
        EXPECT_EQ(r.slides[1].kicker, "Keep building");
        EXPECT_EQ(r.slides[1].headline, "Made with Tallywick");
        EXPECT_EQ(r.slides[1].caption, "Spend and revenue, in your tray.");
    }
}

// The accounts meet the condition of each optional slide at once: positive revenue spread over
// more than one day, tokens, tools with a cost, and revenue above that cost.
TEST(WrappedRecap, aFullStoryHasEverySlideInOrder) {
    const WrappedRecap r = recap({
        {.label = "Shop", .side = LedgerSide::revenue, .value = 450, .days = {100, 300, 50}},
        {.label = "Models", .value = 60, .days = {20, 20, 20}, .tokens = 2'400'000},
        {.label = "Hosting", .value = 40, .days = {10, 20, 10}},
    });
    EXPECT_EQ(kinds(r), (std::vector<Kind>{Kind::intro, Kind::revenue, Kind::bestDay, Kind::tokens, Kind::stack,
                                           Kind::payback, Kind::outro}));
    EXPECT_TRUE(r.hasStory());
    const auto* revenue = find(r, Kind::revenue);
    EXPECT_EQ(revenue->kicker, "You earned");
    EXPECT_EQ(revenue->value, 450);
    EXPECT_EQ(revenue->format, WrappedRecap::Format::money("USD"));
    EXPECT_EQ(revenue->caption, "All of it through Provider Shop.");
    ASSERT_EQ(revenue->items.size(), 1u);
    // Amounts drop their cents when large and keep them when small: 450 is written "$450" here,
    // while the hosting tool's 40 is "$40.00" further down.
    EXPECT_EQ(revenue->items[0], (WrappedRecap::Item{"Shop", "$450", "openrouter", 0x336699}));
    // The id joins the provider's raw value and the account's label without a separator.
    EXPECT_EQ(revenue->items[0].id(), "openrouterShop");

    const auto* best = find(r, Kind::bestDay);
    // The highest of the daily values 100, 300 and 50 is the second, which falls on 4 March.
    EXPECT_EQ(best->value, 300);
    EXPECT_EQ(best->headline, "Wednesday, 4 March");
    EXPECT_EQ(best->caption, "The day everything clicked.");

    const auto* tokens = find(r, Kind::tokens);
    EXPECT_EQ(tokens->value, 2'400'000);
    EXPECT_EQ(tokens->text(*tokens->value), "2.4M");
    // A novel counts as 100,000 tokens, so 2,400,000 / 100,000 = 24.
    EXPECT_EQ(tokens->caption, "About 24 novels worth of words.");
    EXPECT_EQ(tokens->items[0].detail, "2.4M tokens");

    const auto* stack = find(r, Kind::stack);
    // The value is the number of tools, not their cost. The go-to is the one with the highest
    // value, Models at 60 against 40, so Hosting is the second item.
    EXPECT_EQ(stack->value, 2);
    EXPECT_EQ(stack->headline, "tools did the work");
    EXPECT_EQ(stack->caption, "Your go-to: Models.");
    EXPECT_EQ(stack->items[1].detail, "$40.00");

    const auto* payback = find(r, Kind::payback);
    EXPECT_EQ(payback->kicker, "Every $1 in tools brought back");
    // 450 earned / (60 + 40) spent = 4.5.
    EXPECT_EQ(payback->value, 4.5);
    EXPECT_EQ(payback->text(*payback->value), "4.5\u00D7");
    EXPECT_EQ(payback->caption, "$100 invested, $450 earned.");
}

// Euro revenue of 500 beats dollar revenue of 300, so the whole story is told in euros. Amounts in
// the other currency are left out, not converted.
TEST(WrappedRecap, revenueIsToldInTheCurrencyThatEarnedMost) {
    const WrappedRecap r = recap({
        {.label = "Euro shop", .side = LedgerSide::revenue, .value = 500, .currency = "EUR", .days = {200, 300, 0}},
        {.label = "Dollar shop", .side = LedgerSide::revenue, .value = 300, .days = {300, 0, 0}},
        {.label = "Dollar tool", .value = 50},
        {.label = "Euro tool", .value = 100, .currency = "EUR"},
    });
    const auto* revenue = find(r, Kind::revenue);
    ASSERT_TRUE(revenue);
    EXPECT_EQ(revenue->text(*revenue->value), "€500");
    ASSERT_EQ(revenue->items.size(), 1u) << "the dollar account is not shown";
    EXPECT_EQ(revenue->items[0].name, "Euro shop");
    const auto* payback = find(r, Kind::payback);
    ASSERT_TRUE(payback);
    // 500 / 100 = 5. Counting the dollar tool as well would give 500 / 150, about 3.3.
    EXPECT_EQ(payback->value, 5) << "only the euro tool is set against the euro revenue";
    EXPECT_EQ(payback->kicker, "Every €1 in tools brought back");
    // The euro shop's best day is 4 March with 300. Mixing the currencies would make 3 March the
    // best, at 200 + 300 = 500.
    EXPECT_EQ(find(r, Kind::bestDay)->value, 300) << "the dollar shop's day is not added";
}

TEST(WrappedRecap, negativeRevenueLowersEarningsWithoutBeingListed) {
    const WrappedRecap some = recap({
        {.label = "A", .side = LedgerSide::revenue, .value = 100, .days = {50, 50, 0}},
        {.label = "Refunds", .side = LedgerSide::revenue, .value = -20, .days = {-20, 0, 0}},
        {.label = "B", .side = LedgerSide::revenue, .value = 60, .days = {0, 60, 0}},
        {.label = "C", .side = LedgerSide::revenue, .value = 60, .days = {0, 0, 60}},
    });
    const auto* revenue = find(some, Kind::revenue);
    // 100 - 20 + 60 + 60 = 200. The refunds lower the sum, but the caption counts only the three
    // accounts with positive revenue.
    EXPECT_EQ(revenue->value, 200);
    EXPECT_EQ(revenue->caption, "Across 3 places that pay you.");
    std::vector<std::string> names;
    for (const auto& item : revenue->items) {
        names.push_back(item.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"})) << "largest first, equal values in state order";

    // Here 20 - 20 leaves nothing earned, so the revenue slide goes, and the best day and payback
    // slides go with it, even though account A has daily values. The tool still gets its stack
    // slide.
    const WrappedRecap none = recap({
        {.label = "A", .side = LedgerSide::revenue, .value = 20, .days = {10, 10, 0}},
        {.label = "Refunds", .side = LedgerSide::revenue, .value = -20},
        {.label = "Tool", .value = 5},
    });
    EXPECT_EQ(kinds(none), (std::vector<Kind>{Kind::intro, Kind::stack, Kind::outro}));
}

TEST(WrappedRecap, theBestDayCountsEveryEarnerAndNeedsTwoDays) {
    std::vector<Account> six;
    for (int i = 0; i < 6; ++i) {
        six.push_back({.label = "Shop " + std::to_string(i),
                       .side = LedgerSide::revenue,
                       .value = 10.0 + i,
                       .days = {1, 0, 9.0 + i}});
    }
    // 3 March now totals 5 × 1 + 100 = 105, and 5 March totals 9 + 10 + 11 + 12 + 13 - 85 = -30.
    // Without this account 5 March would win with 55 against 5.
    six[5].days = {100, 0, -85}; // the fifth earner alone moves the best day
    const WrappedRecap r = recap(six);
    // Six accounts earned, but the slide lists four.
    EXPECT_EQ(find(r, Kind::revenue)->items.size(), 4u);
    EXPECT_EQ(find(r, Kind::bestDay)->headline, "Tuesday, 3 March") << "the sixth earner's day decides it";

    const WrappedRecap oneDay = recap({{.label = "Shop", .side = LedgerSide::revenue, .value = 30, .days = {30}}});
    EXPECT_FALSE(find(oneDay, Kind::bestDay)) << "no best day out of a single day";
}

TEST(WrappedRecap, costsOutsideTheTotalsAppearOnNoSlide) {
    const WrappedRecap r = recap({
        {.label = "Shop", .side = LedgerSide::revenue, .value = 100, .countsInTotals = false},
        {.label = "Hidden", .value = 50, .tokens = 500'000, .countsInTotals = false},
        {.label = "Traffic", .side = LedgerSide::traffic, .value = 5000, .unit = UsageUnit::visitors},
        {.label = "Domains", .side = LedgerSide::domains, .value = 30},
    });
    // The shop keeps its revenue slide although it is outside the totals, so that flag only holds
    // back costs. The hidden tool's tokens are dropped along with its cost, and traffic and
    // domains are neither revenue nor tools.
    EXPECT_EQ(kinds(r), (std::vector<Kind>{Kind::intro, Kind::revenue, Kind::outro}));
}

// 150,000 tokens are 1.5 novels and round to 2, while 1.4 rounds to 1 and takes the singular.
// 99,999 would also round to 1, but anything below one full novel gets the other caption, so the
// limit applies before rounding.
TEST(WrappedRecap, tokenCaptionsRoundTheNovels) {
    struct Case {
        int64_t tokens;
        const char* caption;
    } const cases[] = {
        {150'000, "About 2 novels worth of words."},
        {140'000, "About 1 novel worth of words."},
        {100'000, "About 1 novel worth of words."},
        {99'999, "Every one of them shipped something."},
    };
    for (const Case& c : cases) {
        const WrappedRecap r = recap({{.label = "Model", .value = 1, .tokens = c.tokens}});
        ASSERT_TRUE(find(r, Kind::tokens)) << c.tokens;
        EXPECT_EQ(find(r, Kind::tokens)->caption, c.caption);
    }
    const WrappedRecap zero = recap({{.label = "Model", .value = 1, .tokens = 0}});
    EXPECT_FALSE(find(zero, Kind::tokens));
}

TEST(WrappedRecap, tokenTotalsSaturateInsteadOfOverflowing) {
    // Twice this amount is 19 above the largest int64_t, and a plain signed addition would be
    // undefined behaviour.
    const int64_t big = std::numeric_limits<int64_t>::max() / 2 + 10;
    const WrappedRecap r =
        recap({{.label = "A", .value = 1, .tokens = big}, {.label = "B", .value = 1, .tokens = big}});
    // The slide's figure is a double, so the limit is converted in the same way before comparing.
    // The nearest double is 2^63.
    EXPECT_EQ(find(r, Kind::tokens)->value, static_cast<double>(std::numeric_limits<int64_t>::max()));
}

TEST(WrappedRecap, oneToolAndItsStackLine) {
    // The free tool has a value of 0 and is not counted, which leaves one tool and the singular
    // headline.
    const WrappedRecap r =
        recap({{.label = "Voice", .value = 12000, .unit = UsageUnit::characters}, {.label = "Free", .value = 0}});
    const auto* stack = find(r, Kind::stack);
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->value, 1);
    EXPECT_EQ(stack->text(1), "1");
    EXPECT_EQ(stack->headline, "tool did the work");
    ASSERT_EQ(stack->items.size(), 1u);
    EXPECT_EQ(stack->items[0].detail, "12k ch") << "a tool that is not money keeps its own unit";
}

TEST(WrappedRecap, paybackOnlyWhenToolsCostLessThanTheyBroughtIn) {
    // 450 spent on 450 earned only breaks even, and 600 is a loss. Neither gets a payback slide,
    // so the ratio has to be above 1.
    for (const double spent : {450.0, 600.0}) {
        const WrappedRecap r =
            recap({{.label = "Shop", .side = LedgerSide::revenue, .value = 450}, {.label = "Tool", .value = spent}});
        EXPECT_FALSE(find(r, Kind::payback)) << spent;
    }
}

TEST(WrappedRecap, figuresAreWrittenInTheSlidesFormat) {
    // The slide has no value of its own here: text() formats the number it is given, using only
    // the slide's format.
    WrappedRecap::Slide slide;
    struct Case {
        WrappedRecap::Format format;
        const char* text;
    } const cases[] = {
        {WrappedRecap::Format::count(), "1,234"},
        {WrappedRecap::Format::compact(), "1.2k"},
        {WrappedRecap::Format::multiplier(), "1234.4\u00D7"},
        {WrappedRecap::Format::money("USD"), "$1,234"},
        {WrappedRecap::Format::money("GBP"), "£1,234"},
    };
    for (const Case& c : cases) {
        slide.format = c.format;
        EXPECT_EQ(slide.text(1234.4), c.text);
    }
    slide.format = WrappedRecap::Format::money("USD");
    // The minus sign goes before the currency symbol, and an amount this small keeps its cents.
    EXPECT_EQ(slide.text(-5.5), "-$5.50");
}

TEST(WrappedRecap, kindsHaveTheirCaseNamesAsRawValues) {
    // The raw value is the case name as text, so renaming a case changes it.
    EXPECT_EQ(rawValue(Kind::bestDay), "bestDay");
    EXPECT_EQ(rawValue(Kind::outro), "outro");
}

} // namespace
} // namespace tw
