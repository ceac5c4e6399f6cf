// The tray items' layout key, texts, symbols, tints and tooltips for the states the model publishes.
#include "Support/Popover/StatusItemPresentation.hpp"

#include "Foundation/RawEnum.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Support/Model/Formatting.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

// A fixed moment keeps the relative texts and the days to an expiry the same on each run; the
// snapshots' fetch times, resets and expiry dates below are set from it.
const Date now = Date::fromTimeIntervalSince1970(1'758'196'800); // 2025-09-18 12:00 UTC

// An account of a credit-counting provider; `used` of `limit` when a limit is given.
AccountState account(std::string label, std::optional<double> used = std::nullopt,
                     std::optional<double> limit = std::nullopt) {
    // Builds an account in one of three shapes: no `used` means never fetched (no snapshot),
    // `used` alone means a figure without a limit, and both give a share. A limit passed without
    // `used` would be dropped, because the snapshot is made only inside the branch below. A limit
    // of 0 is kept as 0 and so stays distinct from having no limit.
    AccountState state;
    state.account.label = std::move(label);
    state.descriptor.displayName = "Acme AI";
    state.descriptor.symbolName = "sparkles";
    if (used) {
        UsageSnapshot snapshot;
        snapshot.accountID = state.id();
        snapshot.used = *used;
        snapshot.limit = limit;
        snapshot.unit = UsageUnit::credits;
        snapshot.fetchedAt = now;
        state.snapshot = snapshot;
    }
    return state;
}

// The two forms lead to different results further down: with a snapshot the account stands at a
// harmless 10 of 100, without one there is no share to judge. The tint cases rely on that
// difference.
AccountState needingAction(bool withSnapshot) {
    AccountState state = withSnapshot ? account("Key", 10, 100) : account("Key");
    state.needsUserAction = true;
    state.errorMessage = "The key was rejected.";
    return state;
}

// The key is four fields joined by bars: merge flag, style name, labels flag, then the account ids
// joined by commas. It is compared in full once, so a change to the field order or the defaults
// shows up here first.
TEST(StatusItemLayoutKey, ChangesWithTheFourFactsThatShapeTheItems) {
    const AccountState a = account("A"), b = account("B");
    DisplaySettings display;
    const std::string base = StatusItemPresentation::layoutKey(display, {a, b});
    EXPECT_EQ(base, "false|percentage|false|" + a.id().uuidString() + "," + b.id().uuidString());
    // With no accounts the last bar stays and nothing follows it.
    EXPECT_EQ(StatusItemPresentation::layoutKey(display, {}), "false|percentage|false|");

    // Swapping the accounts has to change the key, so the ids must be listed in the order given
    // and not sorted. This also needs the two accounts to have different ids.
    EXPECT_NE(StatusItemPresentation::layoutKey(display, {b, a}), base) << "order";
    DisplaySettings changed = display;
    changed.mergeIcons = true;
    // Five characters cover "true" and its bar, which pins the merge flag to the first field.
    EXPECT_EQ(StatusItemPresentation::layoutKey(changed, {a, b}).substr(0, 5), "true|");
    changed = display;
    changed.statusItemStyle = DisplaySettings::StatusItemStyle::iconOnly;
    // The bars on both sides make sure the style fills a whole field, not just part of another
    // text.
    EXPECT_NE(StatusItemPresentation::layoutKey(changed, {a, b}).find("|iconOnly|"), std::string::npos);
    changed = display;
    changed.showLabels = true;
    EXPECT_NE(StatusItemPresentation::layoutKey(changed, {a, b}), base);

    // What only changes the drawing keeps the items.
    changed = display;
    // All four settings change in one copy, so if the key picked up even one of them it would
    // differ from `base`.
    changed.colorBySeverity = true;
    changed.mergedIcon = DisplaySettings::MergedIcon::severity;
    changed.mergedShowsCount = false;
    changed.staleAfter = 60;
    EXPECT_EQ(StatusItemPresentation::layoutKey(changed, {a, b}), base);
}

// Merging has two separate causes. An empty list merges although the setting is off, and two
// accounts merge only because the setting is on.
TEST(StatusItemLayout, MergesWhenAskedOrWhenNoAccountIsEnabled) {
    DisplaySettings display;
    EXPECT_TRUE(StatusItemPresentation::isMerged(display, {}));
    EXPECT_FALSE(StatusItemPresentation::isMerged(display, {account("A")}));
    display.mergeIcons = true;
    EXPECT_TRUE(StatusItemPresentation::isMerged(display, {account("A"), account("B")}));
}

TEST(StatusItemText, AddsTheStaleDotOnlyToAShownText) {
    DisplaySettings display;
    const AccountState state = account("A", 40, 100);
    // The plain text comes from the state itself, so only what `accountText` adds is under test.
    // The check for an empty text keeps the stale case below from comparing against a lone dot.
    const std::string text = state.statusText(display.statusItemStyle, false);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(StatusItemPresentation::accountText(state, display, false), text);
    EXPECT_EQ(StatusItemPresentation::accountText(state, display, true), text + "\u00B7");

    display.statusItemStyle = DisplaySettings::StatusItemStyle::iconOnly;
    // With icons only there is no text to mark, so a stale account yields an empty string and not
    // a dot standing alone.
    EXPECT_EQ(StatusItemPresentation::accountText(state, display, true), "");
}

// `count` includes the leader, so the title shows one less: 3 accounts give "+2", and a single
// account gives no count at all.
TEST(StatusItemMergedTitle, CountsTheOtherAccountsWhenAsked) {
    DisplaySettings display;
    const AccountState leader = account("A", 40, 100);
    const std::string text = leader.statusText(display.statusItemStyle, false);
    struct Case {
        std::size_t count;
        bool showsCount;
        DisplaySettings::StatusItemStyle style;
        std::string expected;
    };
    using Style = DisplaySettings::StatusItemStyle;
    // The space before the count belongs to the join with a text. In the icon-only style the text
    // is empty, so 2 accounts give "+1" without a leading space.
    const Case cases[] = {
        {3, true, Style::percentage, text + " +2"},
        {3, false, Style::percentage, text},
        {1, true, Style::percentage, text},
        {2, true, Style::iconOnly, "+1"}, // an empty text becomes the count alone
        {1, true, Style::iconOnly, ""},
    };
    for (const auto& c : cases) {
        display.mergedShowsCount = c.showsCount;
        display.statusItemStyle = c.style;
        EXPECT_EQ(StatusItemPresentation::mergedTitle(leader, c.count, display), c.expected) << c.count;
    }
    // `display` still holds the last case's values, with the count switched on, so it is the
    // missing leader that empties the title even though 3 accounts are passed.
    EXPECT_EQ(StatusItemPresentation::mergedTitle(std::nullopt, 3, display), "");
}

// For the leader icon, a needed action outranks an error, and an error outranks the provider's own
// symbol. The app icon ignores the leader's state altogether.
TEST(StatusItemMergedSymbol, FollowsTheChosenIcon) {
    using Icon = DisplaySettings::MergedIcon;
    struct Case {
        Icon icon;
        std::optional<AccountState> leader;
        bool hasText;
        std::string expected;
    };
    // This account has an error but needs no action, which separates the circle from the triangle.
    AccountState failed = account("F");
    failed.errorMessage = "Timed out.";
    // The 33 percent gauge is the fallback wherever no share can be worked out: no leader, no
    // snapshot, no limit, or a limit of 0, which cannot be divided by. The choice of no icon is
    // honoured only beside a text; without one the gauge returns, so that the item does not end up
    // with nothing to show.
    const Case cases[] = {
        {Icon::leader, std::nullopt, false, "gauge.with.dots.needle.33percent"},
        {Icon::leader, needingAction(true), true, "exclamationmark.triangle.fill"},
        {Icon::leader, failed, true, "exclamationmark.circle"},
        {Icon::leader, account("A", 10, 100), true, "sparkles"},
        {Icon::app, std::nullopt, false, "line.3.horizontal.decrease"},
        {Icon::app, needingAction(true), true, "line.3.horizontal.decrease"},
        {Icon::severity, needingAction(false), false, "exclamationmark.triangle.fill"},
        {Icon::severity, std::nullopt, false, "gauge.with.dots.needle.33percent"},
        {Icon::severity, account("A"), false, "gauge.with.dots.needle.33percent"},
        {Icon::severity, account("A", 10), false, "gauge.with.dots.needle.33percent"},
        {Icon::severity, account("A", 10, 0), false, "gauge.with.dots.needle.33percent"},
        {Icon::none, account("A", 10, 100), true, ""},
        {Icon::none, account("A", 10, 100), false, "gauge.with.dots.needle.33percent"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatusItemPresentation::mergedSymbol(c.icon, c.leader, c.hasText), c.expected)
            << rawValue(c.icon) << " " << c.expected;
    }
}

// The gauge changes at 17, 42, 59 and 84 percent, and the threshold itself belongs to the higher
// gauge: 16.9 still gives "0percent", 17 gives "33percent". Shares outside the scale take the
// nearest end, so -5 reads as empty and 150 as full.
TEST(StatusItemMergedSymbol, SwitchesGaugesExactlyAtTheThresholds) {
    struct Case {
        double used;
        const char* gauge;
    };
    const Case cases[] = {
        {0, "0percent"},    {16.9, "0percent"},  {17, "33percent"}, {41.9, "33percent"},
        {42, "50percent"},  {58.9, "50percent"}, {59, "67percent"}, {83.9, "67percent"},
        {84, "100percent"}, {150, "100percent"}, {-5, "0percent"},
    };
    // With a limit of 100, `used` is the percentage itself.
    for (const auto& c : cases) {
        EXPECT_EQ(StatusItemPresentation::mergedSymbol(DisplaySettings::MergedIcon::severity, account("A", c.used, 100),
                                                       false),
                  std::string("gauge.with.dots.needle.") + c.gauge)
            << c.used;
    }
}

// Orange starts at exactly 75 percent and red at exactly 95, and going over the limit stays red.
// Without a usable limit there is no tint, so 99 of 0 stays plain.
TEST(StatusItemTint, ColoursBySeverityOnlyWhenEnabled) {
    struct Case {
        AccountState state;
        StatusTint expected;
    };
    // A needed action turns the item red only when there is no snapshot. With one, the share
    // decides, and 10 of 100 is below both thresholds, which gives no tint.
    const Case cases[] = {
        {account("A", 74.9, 100), StatusTint::none},   {account("A", 75, 100), StatusTint::orange},
        {account("A", 94.9, 100), StatusTint::orange}, {account("A", 95, 100), StatusTint::red},
        {account("A", 500, 100), StatusTint::red},     {account("A", 99, 0), StatusTint::none},
        {account("A", 99), StatusTint::none},          {account("A"), StatusTint::none},
        {needingAction(false), StatusTint::red},       {needingAction(true), StatusTint::none},
    };
    DisplaySettings on;
    on.colorBySeverity = true;
    // Relies on colouring being off by default; if that default changed, the checks against `off`
    // would fail.
    const DisplaySettings off;
    for (const auto& c : cases) {
        EXPECT_EQ(StatusItemPresentation::tint(c.state), c.expected) << c.state.account.label;
        EXPECT_EQ(StatusItemPresentation::tintIfEnabled(on, c.state), c.expected);
        EXPECT_EQ(StatusItemPresentation::tintIfEnabled(off, c.state), StatusTint::none);
    }
    // Without a leader there is nothing to judge, even with colouring on.
    EXPECT_EQ(StatusItemPresentation::tintIfEnabled(on, std::nullopt), StatusTint::none);
}

TEST(StatusItemTooltip, NamesTheAccountAndThePartsThatApply) {
    // A `used` of 0 without a limit gives no percentage, so only the amount left is named.
    AccountState remainingOnly = account("Main", 0);
    remainingOnly.snapshot->remaining = 1200;
    // The tooltip cuts the percentage down instead of rounding it: 87.6 of 100 reads "87% used".
    // No remaining amount is set, so what is left is worked out as the limit less the use, 12.4
    // here.
    AccountState full = account("Main", 87.6, 100);
    full.snapshot->resetsAt = now.addingTimeInterval(3 * 3600);
    // 130 of 100 is held to the scale at both ends: "100% used" instead of 130, and 0 left instead
    // of -30.
    AccountState overdrawn = account("Main", 130, 100);
    AccountState failed = account("Main");
    failed.errorMessage = "Timed out.";
    // A count with no limit, remaining amount, reset or error gives the tooltip nothing to say
    // beyond the name.
    AccountState bare = account("Main", 5);
    AccountState sameName = account("Acme AI", 40, 100);
    // The provider's name is looked for inside the label without regard to case, so "acme ai shop"
    // already covers "Acme AI" and gets no bracket after it.
    AccountState containsName = account("acme ai shop", 40, 100);
    // A label made only of spaces counts as no label, so the provider's name takes its place.
    AccountState unnamed = account("  ", 40, 100);
    AccountState spend = account("Stripe", 0);
    spend.descriptor.displayName = "Stripe";
    SpendSummary day;
    day.unit = UsageUnit::usd;
    day.currencyCode = "USD";
    day.todayValue = 412;
    day.reportsToday = true;
    spend.snapshot->spendSummary = day;
    // The unit stays at credits here, so the domain list alone is enough to bring up the expiry
    // text. The domain that expired two days ago is passed over for the one 12 days ahead.
    AccountState registrar = account("Domains", 3);
    registrar.snapshot->domains = std::vector<DomainRecord>{
        {"gone.com", now.addingTimeInterval(-2 * 86'400), false},
        {"soon.com", now.addingTimeInterval(12 * 86'400), false},
    };

    struct Case {
        const char* name;
        AccountState state;
        std::string expected;
    };
    // The dash belongs to the join between name and parts. An account with no parts must end after
    // the name.
    const std::string head = "Main (Acme AI) \u2014 ";
    const Case cases[] = {
        {"not fetched", account("Main"), head + "not fetched yet"},
        {"failed", failed, head + "Timed out."},
        {"remaining without limit", remainingOnly, head + Formatting::amount(1200, UsageUnit::credits) + " left"},
        {"percent, left and reset", full,
         head + "87% used, " + Formatting::amount(100 - 87.6, UsageUnit::credits) + " left, resets " +
             Formatting::relative(now.addingTimeInterval(3 * 3600), now)},
        {"overdrawn limit leaves 0", overdrawn,
         head + "100% used, " + Formatting::amount(0, UsageUnit::credits) + " left"},
        {"nothing applies: the name alone, no separator", bare, "Main (Acme AI)"},
        {"a label that is the provider's name is said once", sameName, "Acme AI \u2014 40% used, 60 cr left"},
        {"a label naming the provider already", containsName, "acme ai shop \u2014 40% used, 60 cr left"},
        {"no label: the provider's name", unnamed, "Acme AI \u2014 40% used, 60 cr left"},
        {"a day's takings", spend, "Stripe \u2014 $412 today"},
        {"a registrar's next expiry", registrar, "Domains (Acme AI) \u2014 next expiry in 12 days"},
    };
    for (const auto& c : cases) {
        // The plain tooltip and the titled one have to agree: `oneLine` gives the same string as
        // `tooltip`, while `lines` puts the body on a line of its own and drops the line break
        // when the body is empty.
        EXPECT_EQ(StatusItemPresentation::tooltip(c.state, now), c.expected) << c.name;
        // Hosts with a tooltip title show the name there and the rest beneath it.
        const StatusItemPresentation::TrayTooltip tip = StatusItemPresentation::trayTooltip(c.state, now);
        EXPECT_EQ(tip.title, StatusItemPresentation::accountName(c.state)) << c.name;
        EXPECT_EQ(tip.oneLine(), c.expected) << c.name;
        EXPECT_EQ(tip.lines(), tip.body.empty() ? tip.title : tip.title + "\n" + tip.body) << c.name;
    }
}

// The merged item gives one line per account in the order passed, with no line break after the
// last one.
TEST(StatusItemTooltip, JoinsEveryAccountForTheMergedItem) {
    const AccountState a = account("A"), b = account("B");
    // The list type is written out because a bare pair of braces could also stand for a single
    // default account, which the other overload takes.
    EXPECT_EQ(StatusItemPresentation::tooltip(std::vector<AccountState>{}, now), "");
    EXPECT_EQ(StatusItemPresentation::tooltip({a, b}, now),
              "A (Acme AI) \u2014 not fetched yet\nB (Acme AI) \u2014 not fetched yet");
    // With several accounts the title is the app's name and the body holds the joined lines. The
    // extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(StatusItemPresentation::trayTooltip({a, b}, now),
              (StatusItemPresentation::TrayTooltip{"Tallywick", StatusItemPresentation::tooltip({a, b}, now)}));
}

} // namespace
} // namespace tw

namespace tw {
namespace {

// The second figure fits centring the symbol on a height of 22: a 13 high symbol leaves 9, half of
// that is 4.5, and it rounds up to 5. The last figure fits (22 + cap height) / 2, so 8 gives 15
// and 8.4 gives 15.2, rounded to 15.
TEST(StatusImageLayout, PlacesSymbolAndTextOnTheTrayHeight) {
    struct Case {
        const char* name;
        double symbolWidth, symbolHeight;
        std::optional<double> textWidth;
        double capHeight;
        StatusImageLayout expected;
    };
    // The third figure is where the text starts, 3 past the symbol: 15.6 + 3 = 18.6. It drops to 0
    // when there is no symbol. The total width is rounded up to a whole number, as in 16 + 3 +
    // 20.2 = 39.2, which becomes 40.
    const Case cases[] = {
        {"symbol alone", 15.6, 15.6, std::nullopt, 8, {16, 3, 18.6, 15}},
        {"symbol and text", 16, 16, 20.2, 8, {40, 3, 19, 15}},
        {"odd symbol rounds the half away", 13, 13, 10, 8.4, {26, 5, 16, 15}},
        {"text alone starts at the edge", 0, 0, 20.5, 8, {24, 11, 0, 15}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatusImageLayout::make(c.symbolWidth, c.symbolHeight, c.textWidth, c.capHeight), c.expected)
            << c.name;
    }
}

} // namespace
} // namespace tw

namespace tw {
namespace {

// A figure has a short text and an optional share of the limit, and either can be missing. The
// accounts below differ in which snapshot fields they fill, since those fields decide what the
// figure speaks of.
TEST(StatusItemFigure, GivesEachKindOfAccountAShortFigureForItsSlot) {
    using Style = DisplaySettings::StatusItemStyle;
    const Calendar calendar = Calendar::tallywick();
    // The text is rounded but the share is not: 41.6 of 100 reads "42%" beside 0.416. In the
    // remaining style 58.4 reads "58" and the share still tells what is used.
    AccountState pool = account("Pool", 41.6, 100);
    pool.snapshot->remaining = 58.4;
    // There is no limit here and so no percentage, which is why even the percentage style shows
    // what is left.
    AccountState credits = account("Credits", 0);
    credits.snapshot->remaining = 62'400;
    AccountState dollars = account("Dollars", 0);
    dollars.snapshot->unit = UsageUnit::usd;
    dollars.snapshot->remaining = 17.6;
    AccountState spend = account("Spend", 0);
    SpendSummary day;
    day.unit = UsageUnit::usd;
    day.currencyCode = "USD";
    day.todayValue = 412;
    day.reportsToday = true;
    spend.snapshot->spendSummary = day;
    // Copying keeps the day's takings and their unit, so the cases differ only in currency code
    // and value.
    AccountState euros = spend;
    euros.snapshot->spendSummary->currencyCode = "EUR";
    euros.snapshot->spendSummary->todayValue = 18;
    // A code without a known sign is left out of the text, so 18 is shown as a bare number.
    AccountState coded = euros;
    coded.snapshot->spendSummary->currencyCode = "XYZ";
    AccountState percentLeft = account("Window", 0);
    percentLeft.snapshot->unit = UsageUnit::percent;
    percentLeft.snapshot->remaining = 30;
    AccountState registrar = account("Domains", 3);
    registrar.snapshot->unit = UsageUnit::domains;
    // The list is deliberately out of order and includes an expired and an undated domain. The
    // figure must pass over both and take the nearest date ahead, 12 days and not 74.
    registrar.snapshot->domains = std::vector<DomainRecord>{
        {"gone.com", now.addingTimeInterval(-9 * 86'400), false},
        {"later.com", now.addingTimeInterval(74 * 86'400), true},
        {"soon.com", now.addingTimeInterval(12 * 86'400), false},
        {"undated.com", std::nullopt, std::nullopt},
    };
    AccountState allGone = registrar;
    // When all dated domains lie in the past the figure stays empty and does not show a negative
    // number of days.
    allGone.snapshot->domains = std::vector<DomainRecord>{{"gone.com", now.addingTimeInterval(-86'400), false}};

    struct Case {
        const char* name;
        AccountState state;
        Style style;
        StatusFigure expected;
    };
    // A bar needs a share. The pool keeps its 0.416 and loses its digits, while the registrar has
    // no limit and so ends up with neither.
    const Case cases[] = {
        {"a pool in percent", pool, Style::percentage, {"42%", 0.416}},
        {"a pool by what is left", pool, Style::remaining, {"58", 0.416}},
        {"a pool as a bar has no digits", pool, Style::bar, {"", 0.416}},
        {"icon only", pool, Style::iconOnly, {}},
        {"not fetched", account("None"), Style::percentage, {}},
        {"credits left, in thousands", credits, Style::percentage, {"62k", std::nullopt}},
        {"dollars left keep their sign", dollars, Style::remaining, {"$18", std::nullopt}},
        {"a day's takings of three digits keep the sign", spend, Style::percentage, {"$412", std::nullopt}},
        {"another currency keeps its own sign", euros, Style::percentage, {"\u20AC18", std::nullopt}},
        {"a currency known only by its code shows the number", coded, Style::percentage, {"18", std::nullopt}},
        {"a share left in percent", percentLeft, Style::remaining, {"30%", std::nullopt}},
        {"a registrar's days to its next expiry", registrar, Style::percentage, {"12", std::nullopt}},
        {"the same in the remaining style", registrar, Style::remaining, {"12", std::nullopt}},
        {"only expired domains", allGone, Style::percentage, {}},
        {"a registrar as a bar", registrar, Style::bar, {}},
    };
    for (const auto& c : cases) {
        const StatusFigure figure = StatusItemPresentation::figure(c.state, c.style, now, calendar);
        EXPECT_EQ(figure.text, c.expected.text) << c.name;
        // Stops the test if only one side has a share, since the comparison below reads both
        // values.
        ASSERT_EQ(figure.share.has_value(), c.expected.share.has_value()) << c.name;
        if (figure.share) {
            EXPECT_NEAR(*figure.share, *c.expected.share, 1e-9) << c.name;
        }
    }
}

// Rounding comes before the choice of unit: 999.5 becomes 1000 and moves on to "$1k", and 999,500
// becomes "1M" and not "1000k".
TEST(StatusItemFigure, KeepsCountsShortAndMoneyWithItsSign) {
    struct Case {
        double value;
        const char* sign;
        const char* expected;
    };
    // Money keeps one decimal in thousands below ten, so 1,499 reads "$1.5k", while a plain count
    // reads "1k". A zero decimal is dropped, as in "$1k", and 9,950 rounds up to "$10k". A minus
    // goes before the sign, but -0.4 rounds to zero and loses it.
    const Case cases[] = {
        {0.4, "$", "$0"},
        {4.5, "$", "$5"},
        {99.5, "$", "$100"},
        {412, "$", "$412"},
        {999.4, "$", "$999"},
        {999.5, "$", "$1k"},
        {1'000, "$", "$1k"},
        {1'499, "$", "$1.5k"},
        {4'200, "$", "$4.2k"},
        {9'949, "$", "$9.9k"},
        {9'950, "$", "$10k"},
        {12'400, "$", "$12k"},
        {999'499, "$", "$999k"},
        {2.5e6, "$", "$3M"},
        {-3, "$", "-$3"},
        {-0.4, "$", "$0"},
        {18, "\u20AC", "\u20AC18"},
        {999'500, "", "1M"},
        {62'400, "", "62k"},
        {7, "", "7"},
        {-3, "", "-3"},
        {3.2e9, "", "3B"},
        {1'499, "", "1k"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatusItemPresentation::shortAmount(c.value, c.sign), c.expected) << c.value << " " << c.sign;
    }
}

// An empty figure leaves no trailing space, and an empty label gives way to the provider's name.
TEST(StatusItemLabel, NamesTheAccountBrieflyWithItsFigure) {
    EXPECT_EQ(StatusItemPresentation::trayLabel(account("Stripe"), "$412"), "Stripe $412");
    EXPECT_EQ(StatusItemPresentation::trayLabel(account("Stripe"), ""), "Stripe");
    EXPECT_EQ(StatusItemPresentation::trayLabel(account(""), "42%"), "Acme AI 42%");
    // The long label is cut to eleven characters and an ellipsis. The figure is added after the
    // cut, so it stays whole.
    EXPECT_EQ(StatusItemPresentation::trayLabel(account("The marketing team's key"), "7"), "The marketi\u2026 7");
}

// A letter is given in two situations: the provider has no symbol, or its symbol is shared with
// others, like the globe. A symbol of its own makes the letter unnecessary.
TEST(StatusItemMark, LettersOnlyTheProvidersTheirSymbolDoesNotTellApart) {
    ProviderDescriptorSummary own;
    own.displayName = "Stripe";
    own.symbolName = "creditcard";
    ProviderDescriptorSummary none;
    none.displayName = "openRouter";
    ProviderDescriptorSummary registrar;
    registrar.displayName = "Namecheap";
    registrar.symbolName = "globe";
    EXPECT_EQ(StatusItemPresentation::markLetter(own), "");
    // The initial is put in upper case, so "openRouter" gives "O".
    EXPECT_EQ(StatusItemPresentation::markLetter(none), "O");
    EXPECT_EQ(StatusItemPresentation::markLetter(registrar), "N") << "the registrars share the globe";
    // Leading spaces are skipped, and the accented letter takes two bytes in UTF-8, so the initial
    // must be read and raised as a character and not as a byte.
    EXPECT_EQ(StatusItemPresentation::monogram("  \u00E9lan"), "\u00C9");
    EXPECT_EQ(StatusItemPresentation::monogram(""), "");
}

// In a row of items the letter is all that tells apart providers whose symbols read alike, so no
// two of them may share one.
TEST(StatusItemMark, ProvidersWhoseSymbolsReadAlikeEachGetALetterOfTheirOwn) {
    // Goes through the real manifest entry, so the letter depends on the provider's neighbours
    // there. The id must be listed in the manifest, because the result is dereferenced.
    const auto letter = [](ProviderID id) {
        return StatusItemPresentation::markLetter(ProviderDescriptorSummary(*ProviderManifest::descriptor(id)));
    };
    struct Case {
        ProviderID id;
        const char* letter;
    };
    // C and G each appear twice, which is fine because letters need to differ only among symbols
    // that look alike. "Mixpanel" finds M taken and has no second capital; i is a vowel, so x is
    // next.
    const Case cases[] = {
        // Two pairs of code brackets: the first keeps its initial, the second ("ChatGPT Codex") takes
        // its next capital.
        {ProviderID::claudeCode, "C"},
        {ProviderID::codex, "G"},
        // Six providers share the people symbol; "Mixpanel" after "Mailchimp" has no other capital: a consonant.
        {ProviderID::mailchimp, "M"},
        {ProviderID::mixpanel, "X"},
        // The registrars under one globe, each by its initial as before.
        {ProviderID::cloudflareRegistrar, "C"},
        {ProviderID::godaddy, "G"},
        {ProviderID::vercelDomains, "V"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(letter(c.id), c.letter) << rawValue(c.id);
    }

    // Across the whole manifest: within every group of look-alike symbols, letters present and distinct.
    const auto look = [](const std::string& symbol) {
        return symbol == "curlybraces" ? std::string("chevron.left.forwardslash.chevron.right") : symbol;
    };
    // The groups keep pointers that are read after the loop, so the manifest's descriptors have to
    // outlive it.
    std::map<std::string, std::vector<const ProviderDescriptor*>> groups;
    for (const ProviderDescriptor& provider : ProviderManifest::all()) {
        // Providers without a symbol stay out, because there is no picture to mix them up with.
        if (!provider.symbolName.empty()) {
            groups[look(provider.symbolName)].push_back(&provider);
        }
    }
    for (const auto& [symbol, providers] : groups) {
        // Starts afresh for each group, as the same letter may be used again under another symbol.
        std::map<std::string, std::string> seen;
        for (const ProviderDescriptor* provider : providers) {
            const std::string mark = letter(provider->id);
            if (providers.size() == 1) {
                EXPECT_EQ(mark, "") << provider->displayName << ": its symbol is its own";
                continue;
            }
            // The size counts bytes, so a letter outside ASCII would fail here as well as a
            // missing one.
            EXPECT_EQ(mark.size(), 1u) << provider->displayName;
            // When the letter is already taken, `emplace` leaves the map as it is and returns the
            // earlier entry, which lets the message name both providers.
            const auto [other, fresh] = seen.emplace(mark, provider->displayName);
            EXPECT_TRUE(fresh) << provider->displayName << " and " << other->second << " both read " << mark
                               << " beside " << symbol;
        }
    }
}

// Below the item the menu starts 4 past its lower edge: 0 + 24 + 4 = 28. For the bottom tray a
// menu 200 high would run past 800, so it goes above instead: 776 - 200 - 4 = 572. The left edge
// stays the item's own.
TEST(ContextMenuPlacement, OpensBelowAKnownItemElseAtThePointer) {
    const ContextMenuRect screen{0, 0, 1280, 800};
    struct Case {
        const char* name;
        std::optional<ContextMenuRect> item;
        std::pair<int, int> expected;
    };
    const Case cases[] = {
        {"tray along the top", ContextMenuRect{1200, 0, 22, 24}, {1200, 28}},
        {"tray along the bottom: above the item", ContextMenuRect{1200, 776, 22, 24}, {1200, 572}},
        {"unknown place: the pointer", std::nullopt, {640, 12}},
        {"an empty place counts as unknown", ContextMenuRect{0, 0, 0, 0}, {640, 12}},
    };
    // The pointer is at 640, 12 in all cases, so that result can come only from the fallback.
    for (const auto& c : cases) {
        EXPECT_EQ(ContextMenuPlacement::origin(c.item, 640, 12, 200, screen), c.expected) << c.name;
    }
}

} // namespace
} // namespace tw
