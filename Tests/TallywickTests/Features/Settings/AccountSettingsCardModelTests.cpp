// The settings account card's words and colours: the status ladder (paused over needs-attention over
// errors, stale or not), the colour thresholds on the unrounded share next to the rounded figure, the
// usage text for limits, balances and spend, the subtitle's parts, and the actions menu's items.
#include "Features/Settings/AccountSettingsCardModel.hpp"

#include "Support/Catalogue/ProviderCoverage.hpp"
#include "Support/Model/Formatting.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using Model = AccountSettingsCardModel;

// A fixed present, so that ages such as "five minutes ago" come out the same on each run.
Date now() {
    return test::dateAt("2025-03-12T12:00:00Z");
}

// The default label shares a word with the provider's display name without matching it. The
// descriptor's id is not set here, so tests that depend on the provider must assign it themselves.
AccountState account(std::string label = "Acme OpenAI") {
    AccountState state;
    state.descriptor.displayName = "OpenAI Platform";
    state.account.label = std::move(label);
    return state;
}

// Limit and remaining balance are optional because their absence selects a different text, which
// is not the same as passing 0. The reading is dated five minutes before now(), and the subtitle
// test counts on that age.
UsageSnapshot reading(double used, std::optional<double> limit, std::optional<double> remaining = std::nullopt,
                      UsageUnit unit = UsageUnit::usd) {
    UsageSnapshot snapshot;
    snapshot.used = used;
    snapshot.limit = limit;
    snapshot.remaining = remaining;
    snapshot.unit = unit;
    snapshot.fetchedAt = now().addingTimeInterval(-300);
    return snapshot;
}

TEST(AccountSettingsCardModel, statusTextAndColourTakeTheFirstRowThatApplies) {
    struct Case {
        const char* name;
        bool enabled;
        bool needsUser;
        bool error;
        bool stale;
        bool snapshot;
        const char* text;
        StatusChipTint tint;
    };
    // The upper rows also set the flags of the rows below them, which is what proves the order:
    // the paused account needs attention, has an error and is stale, and still reads "Paused".
    // "Error" needs no reading, and "Waiting" appears only when there is neither an error nor a
    // reading.
    const Case cases[] = {
        {"paused beats everything", false, true, true, true, true, "Paused", StatusChipTint::tertiaryText},
        {"needs attention beats an error", true, true, true, true, true, "Needs attention", StatusChipTint::error},
        {"an error on a stale reading", true, false, true, true, true, "Stale", StatusChipTint::orange},
        {"an error on a fresh reading", true, false, true, false, true, "Error", StatusChipTint::orange},
        {"an error before any reading", true, false, true, false, false, "Error", StatusChipTint::orange},
        {"no reading yet", true, false, false, false, false, "Waiting", StatusChipTint::tertiaryText},
        {"a reading without a limit", true, false, false, false, true, "Connected", StatusChipTint::success},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AccountState state = account();
        state.account.enabled = c.enabled;
        state.needsUserAction = c.needsUser;
        if (c.error) {
            state.errorMessage = "The service did not answer.";
        }
        if (c.snapshot) {
            // Without a limit there is no share to colour by, so a healthy account falls through
            // to "Connected".
            state.snapshot = reading(3, std::nullopt);
        }
        EXPECT_EQ(Model::statusText(state, c.stale), c.text);
        // The tint is asked for without the stale flag, so "Stale" and "Error" necessarily share
        // one colour.
        EXPECT_EQ(Model::statusTint(state), c.tint);
    }
}

TEST(AccountSettingsCardModel, usageShareColoursOnTheUnroundedShareAndShowsItRounded) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double used;
        double limit;
        const char* text;
        StatusChipTint tint;
    };
    // The share is used / limit, held between 0 and 100%, so 150 of 100 reads "100% used" and -5
    // reads "0% used". The colour changes at 75 and 95 on the exact share while the text is
    // rounded: 74.6 and 75 both read "75% used", but only the second is a warning. NaN is treated
    // as 0. The 30 of 40 row shows that the ratio counts and not the raw amount.
    const Case cases[] = {
        {150, 100, "100% used", StatusChipTint::critical}, {-5, 100, "0% used", StatusChipTint::success},
        {74.6, 100, "75% used", StatusChipTint::success},  {75, 100, "75% used", StatusChipTint::warning},
        {94.5, 100, "95% used", StatusChipTint::warning},  {95, 100, "95% used", StatusChipTint::critical},
        {0.5, 100, "1% used", StatusChipTint::success},    {nan, 100, "0% used", StatusChipTint::success},
        {30, 40, "75% used", StatusChipTint::warning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.used) + " of " + std::to_string(c.limit));
        AccountState state = account();
        state.snapshot = reading(c.used, c.limit);
        EXPECT_EQ(Model::usageText(state), c.text);
        EXPECT_EQ(Model::statusTint(state), c.tint);
    }
}

TEST(AccountSettingsCardModel, usageTextForBalancesSpendAndNothing) {
    AccountState waiting = account();
    // With no reading at all the text is an em dash, which keeps it apart from a reading of zero.
    EXPECT_EQ(Model::usageText(waiting), "\u2014");

    AccountState zeroLimit = account();
    // A limit of 0 cannot be divided by, so the text switches from a share to what is left. 0 - 3
    // would be negative and is held at 0.
    zeroLimit.snapshot = reading(3, 0);
    EXPECT_EQ(Model::usageText(zeroLimit), Formatting::amount(0, UsageUnit::usd) + " left");
    EXPECT_EQ(Model::statusTint(zeroLimit), StatusChipTint::success);

    AccountState zeroLimitWithBalance = account();
    // A reported balance wins over the computed one: 12.5 is shown, not 0 - 3.
    zeroLimitWithBalance.snapshot = reading(3, 0, 12.5);
    EXPECT_EQ(Model::usageText(zeroLimitWithBalance), Formatting::amount(12.5, UsageUnit::usd) + " left");

    AccountState negativeLimit = account();
    // A negative limit gives no share either. What is left is -2 - (-8) = 6.
    negativeLimit.snapshot = reading(-8, -2);
    EXPECT_EQ(Model::usageText(negativeLimit), Formatting::amount(6, UsageUnit::usd) + " left");

    AccountState balance = account();
    // With no limit the reported balance is used, in the reading's own unit, here credits and not
    // dollars.
    balance.snapshot = reading(0, std::nullopt, 1200, UsageUnit::credits);
    EXPECT_EQ(Model::usageText(balance), Formatting::amount(1200, UsageUnit::credits) + " left");

    AccountState spend = account();
    spend.snapshot = reading(0, std::nullopt);
    // The text must pick the 4.25 out of the summary. The 30 and the 7 are different on purpose,
    // so taking the wrong field would change the result.
    spend.snapshot->spendSummary =
        SpendSummary(UsageUnit::usd, 4.25, 0, 30, 0, 7, std::nullopt, "", {}, "test", false, false, false, true, "USD");
    EXPECT_EQ(Model::usageText(spend), Formatting::money(4.25, *spend.snapshot->spendSummary) + " today");

    AccountState bare = account();
    // The 12 used is not shown: without a limit, a balance or a spend summary there is nothing to
    // set it against.
    bare.snapshot = reading(12, std::nullopt);
    EXPECT_EQ(Model::usageText(bare), "no balance API");
}

TEST(AccountSettingsCardModel, subtitleNamesTheProviderOnlyWhenTheLabelDoesNot) {
    // The expected age is built with the same formatter as the subtitle, so these cases check
    // which parts appear and in what order, not how an age is worded.
    const std::string updated = "updated " + Formatting::relative(now().addingTimeInterval(-300), now());
    struct Case {
        const char* label;
        bool snapshot;
        std::optional<std::string> group;
        std::string expected;
    };
    // The label is compared without regard to case, so "openai PLATFORM" drops the provider's
    // name, while "Acme OpenAI" shares just one word with it and keeps it. The parts run provider,
    // age, group, and an absent part leaves no stray separator. An account without a reading says
    // "not fetched yet" in place of the age.
    const Case cases[] = {
        {"Acme OpenAI", true, std::nullopt, "OpenAI Platform \u00b7 " + updated},
        {"openai PLATFORM", true, std::nullopt, updated},
        {"OpenAI Platform", false, std::nullopt, "not fetched yet"},
        {"OpenAI Platform", true, "Acme", updated + " \u00b7 Acme"},
        {"Studio", false, "Acme", "OpenAI Platform \u00b7 not fetched yet \u00b7 Acme"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AccountState state = account(c.label);
        state.account.clientGroup = c.group;
        if (c.snapshot) {
            state.snapshot = reading(1, std::nullopt);
        }
        EXPECT_EQ(Model::subtitle(state, now()), c.expected);
    }
}

// "Title" per item, "-" for a separator, "(off)" for a disabled item and "!" for the destructive one.
std::vector<std::string> menu(const std::optional<Model::Reorder>& reorder) {
    std::vector<std::string> out;
    for (const Model::MenuItem& item : Model::menuItems(reorder)) {
        // A separator is recognised first, so its other fields never reach the output. An item
        // both disabled and destructive would read "(off)!".
        out.push_back(item.isSeparator() ? "-"
                                         : item.title + (item.enabled ? "" : "(off)") + (item.destructive ? "!" : ""));
    }
    return out;
}

TEST(AccountSettingsCardModel, actionsMenuWithAndWithoutReorder) {
    // Without reorder information the move items and their separator are left out altogether, so
    // two separators never end up side by side.
    EXPECT_EQ(menu(std::nullopt), (std::vector<std::string>{"Refresh now", "Edit\u2026", "-", "Remove\u2026!"}));
    // The first flag allows moving up and the second moving down. A direction that is not possible
    // stays in the menu as a disabled item, so the other entries keep their places.
    EXPECT_EQ(menu(Model::Reorder{false, true}),
              (std::vector<std::string>{"Refresh now", "Edit\u2026", "-", "Move up(off)", "Move down", "-",
                                        "Remove\u2026!"}));
    EXPECT_EQ(menu(Model::Reorder{true, false}), (std::vector<std::string>{"Refresh now", "Edit\u2026", "-", "Move up",
                                                                           "Move down(off)", "-", "Remove\u2026!"}));
    // The first argument says whether the account is shown, the second whether there is a tray.
    EXPECT_EQ(Model::switchTooltip(true, true), "Showing in the tray");
    EXPECT_EQ(Model::switchTooltip(false, true), "Hidden from the tray");
    // Without a tray the accounts live in Tallywick's window.
    EXPECT_EQ(Model::switchTooltip(true, false), "Showing in Tallywick's window");
    EXPECT_EQ(Model::switchTooltip(false, false), "Hidden from Tallywick's window");
}

TEST(StatusChipTint, aTertiaryChipWritesInTheSecondaryColour) {
    EXPECT_EQ(chipTextTint(StatusChipTint::tertiaryText), StatusChipTint::secondaryText);
    // The remaining tints listed here must pass through unchanged, so the substitution is confined
    // to the tertiary one.
    for (StatusChipTint tint : {StatusChipTint::error, StatusChipTint::orange, StatusChipTint::success,
                                StatusChipTint::warning, StatusChipTint::critical}) {
        EXPECT_EQ(chipTextTint(tint), tint);
    }
}

TEST(AccountSettingsCardModel, aProviderListedOnlySaysSoInPlaceOfItsFetchError) {
    using Line = Model::ErrorLine;
    // The wording matters: this is the message that gets replaced by the coverage note, while
    // other errors of a listed provider are kept as they are.
    const std::string notRead = "ElevenLabs: no strategy produced a result";
    struct Case {
        const char* name;
        bool readsService;
        std::optional<std::string> error;
        bool needsUserAction;
        std::optional<Line> expected;
    };
    // The note replaces the error only if the provider is not read, the message is the one above
    // and the user has nothing to mend. The flag in Line is true for the note and false for a real
    // error. Without an error there is no line at all, even for a listed provider.
    const Case cases[] = {
        {"listed, after a fetch", false, notRead, false, Line{std::string(ProviderCoverage::listedOnlyNote), true}},
        // An error only the user can mend keeps its own words.
        {"listed, keyring refused", false, "No keyring item for x.", true, Line{"No keyring item for x.", false}},
        {"listed, never fetched", false, std::nullopt, false, std::nullopt},
        // A failure before any strategy ran (here the keyring was locked) is still the one to read.
        {"listed, keyring locked", false, "Your keyring is locked, so Tallywick could not use it.", false,
         Line{"Your keyring is locked, so Tallywick could not use it.", false}},
        {"read, failed", true, "Poe returned HTTP 500.", false, Line{"Poe returned HTTP 500.", false}},
        {"read, fine", true, std::nullopt, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AccountState state = account();
        state.errorMessage = c.error;
        state.needsUserAction = c.needsUserAction;
        // Whether the service is read is passed in, so these cases do not depend on a provider id.
        // The two checks after the loop cover the lookup from id to answer.
        EXPECT_EQ(Model::errorLine(state, c.readsService), c.expected);
    }
    EXPECT_FALSE(Model::readsService(ProviderID::elevenlabs));
    EXPECT_TRUE(Model::readsService(ProviderID::stripe));
}

// The chip above the calm coverage sentence agrees with it: no "Error" for a provider this build
// only lists, while anything else that went wrong with such an account keeps its alarm.
TEST(AccountSettingsCardModel, aListedOnlyProviderWearsANeutralChipInPlaceOfError) {
    const std::string notRead = "ElevenLabs: no strategy produced a result";
    struct Case {
        const char* name;
        ProviderID provider;
        std::optional<std::string> error;
        bool needsUserAction;
        bool enabled;
        const char* text;
        StatusChipTint tint;
    };
    // The neutral chip follows the same conditions as the note. The same message with
    // needsUserAction set reads "Needs attention", a paused account reads "Paused", and a locked
    // keyring stays "Error". The Stripe row has the same ending in its message but belongs to a
    // provider that is read, so it also stays "Error".
    const Case cases[] = {
        {"listed, after a fetch", ProviderID::elevenlabs, notRead, false, true, "Listed only",
         StatusChipTint::tertiaryText},
        {"listed, keyring locked", ProviderID::elevenlabs, "Your keyring is locked, so Tallywick could not use it.",
         false, true, "Error", StatusChipTint::orange},
        {"listed, key to mend", ProviderID::elevenlabs, notRead, true, true, "Needs attention", StatusChipTint::error},
        {"listed, paused", ProviderID::elevenlabs, notRead, false, false, "Paused", StatusChipTint::tertiaryText},
        {"read, with the same words", ProviderID::stripe, "Stripe: no strategy produced a result", false, true, "Error",
         StatusChipTint::orange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AccountState state = account();
        // Unlike errorLine, the status functions get no flag for this and have to work it out from
        // the descriptor's id, so leaving this out would make the cases meaningless.
        state.descriptor.id = c.provider;
        state.errorMessage = c.error;
        state.needsUserAction = c.needsUserAction;
        state.account.enabled = c.enabled;
        EXPECT_EQ(Model::statusText(state, false), c.text);
        EXPECT_EQ(Model::statusTint(state), c.tint);
    }
    // An old reading does not make a provider that cannot be read "Stale".
    AccountState listed = account();
    listed.descriptor.id = ProviderID::elevenlabs;
    listed.errorMessage = notRead;
    // An error together with a stale reading would give "Stale" on the ordinary ladder. Adding the
    // reading and passing true below shows that "Listed only" is decided before that step.
    listed.snapshot = reading(3, std::nullopt);
    EXPECT_EQ(Model::statusText(listed, true), "Listed only");
}

} // namespace
} // namespace tw
