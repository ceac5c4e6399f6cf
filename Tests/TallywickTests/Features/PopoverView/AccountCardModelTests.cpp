// The account card's figures and texts: the headline ladder and its colour, the detail ladder, the
// reset and stale texts, the title row, the windowed summary's fallbacks and the notice rows; the
// text tables run again under a comma-decimal locale.
#include "Features/PopoverView/AccountCardModel.hpp"

#include "HostAPI/KeychainError.hpp"

#include "Support/Catalogue/ProviderCoverage.hpp"
#include "Support/CommaLocale.hpp"
#include "Support/Model/Formatting.hpp"
#include "TallywickTests/Features/PopoverView/CardFixtures.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace tw {
namespace {

using test::cardNow;
using test::costAccount;
using test::summaryOver;
using test::utcCalendar;

// A quiet NaN compares false with every number, itself included, so plain clamping can let it
// through. The odd-number test feeds it to the card along with both infinities.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Fixes the clock and the calendar to the fixtures, so that texts such as "stale 1m" depend
// neither on the machine's time nor on its time zone. The defaults describe a fresh reading over
// 30 days with no picked interval, and a test passes only the arguments it is about.
AccountCardModel modelOf(const AccountState& state, bool stale = false, bool relativeResets = true,
                         int64_t windowDays = 30, std::optional<DateInterval> interval = std::nullopt) {
    return AccountCardModel::make(state, stale, relativeResets, windowDays, interval, cardNow(), utcCalendar());
}

// One reading and the figures the card must make of it. In the table, barPercent and
// headlineSeverity are empty exactly where no bar shows, while severity has a value in each row
// and is neutral without a bar.
struct FigureCase {
    const char* name;
    // Edits a fresh cost account in place. It may also drop the snapshot, which is how the
    // never-fetched rows are made.
    std::function<void(AccountState&)> shape;
    bool showsBar;
    std::optional<double> barPercent;
    UsageSeverity severity;
    std::string headline;
    std::optional<UsageSeverity> headlineSeverity;
    std::string detail;
};

// Kept out of the TEST bodies so that the same table can run in the default locale and again under
// a comma-decimal one.
void checkFigures() {
    // Dereferences the optional snapshot, so a row that resets the snapshot must not go through
    // it. The rows capture this lambda by reference, which holds because the table is local to the
    // same function.
    const auto snap = [](AccountState& s) -> UsageSnapshot& { return *s.snapshot; };
    // 149 of 200 is 74.5%: the bar keeps 74.5, the headline rounds to 75%, and 200 - 149 leaves
    // 51. With 250 of 200 the percentage stops at 100 and the remainder at 0, yet a used figure of
    // -5 clamps only the percentage, and the remainder is still 205. A limit of 0 gives no
    // percentage at all, so the headline turns to the remaining amount, where a reported 12 wins
    // over the derived 0.
    const std::vector<FigureCase> table = {
        {"149 of 200 rounds the text only", [&](AccountState& s) { snap(s).used = 149, snap(s).limit = 200.0; }, true,
         74.5, UsageSeverity::neutral, "75%", UsageSeverity::neutral, "51 of 200 credits left"},
        {"over the limit clamps", [&](AccountState& s) { snap(s).used = 250, snap(s).limit = 200.0; }, true, 100.0,
         UsageSeverity::critical, "100%", UsageSeverity::critical, "0 of 200 credits left"},
        {"negative used clamps to 0", [&](AccountState& s) { snap(s).used = -5, snap(s).limit = 200.0; }, true, 0.0,
         UsageSeverity::neutral, "0%", UsageSeverity::neutral, "205 of 200 credits left"},
        {"94.6 is a warning though it reads 95", [&](AccountState& s) { snap(s).used = 94.6, snap(s).limit = 100.0; },
         true, 94.6, UsageSeverity::warning, "95%", UsageSeverity::warning, "5 of 100 credits left"},
        {"limit 0 without remaining", [&](AccountState& s) { snap(s).used = 5, snap(s).limit = 0.0; }, false,
         std::nullopt, UsageSeverity::neutral, "0 cr", std::nullopt, "0 of 0 credits left"},
        {"limit 0 with remaining",
         [&](AccountState& s) { snap(s).used = 5, snap(s).limit = 0.0, snap(s).remaining = 12.0; }, false, std::nullopt,
         UsageSeverity::neutral, "12 cr", std::nullopt, "12 of 0 credits left"},
        {"percent unit without a limit",
         [&](AccountState& s) { snap(s).unit = UsageUnit::percent, snap(s).used = 61.5; }, false, std::nullopt,
         UsageSeverity::neutral, "\u2014", std::nullopt, "62% of the session window used"},
        {"percent unit with a limit",
         [&](AccountState& s) { snap(s).unit = UsageUnit::percent, snap(s).used = 100, snap(s).limit = 200.0; }, true,
         50.0, UsageSeverity::neutral, "50%", UsageSeverity::neutral, "50% of the session window used"},
        {"remaining only", [&](AccountState& s) { snap(s).unit = UsageUnit::usd, snap(s).remaining = 12.5; }, false,
         std::nullopt, UsageSeverity::neutral, "$12.50", std::nullopt, "$12.50 left"},
        {"nothing reported", [](AccountState&) {}, false, std::nullopt, UsageSeverity::neutral, "\u2014", std::nullopt,
         "balance not reported"},
        {"never fetched", [](AccountState& s) { s.snapshot.reset(); }, false, std::nullopt, UsageSeverity::neutral,
         "\u2014", std::nullopt, "Not fetched yet"},
        {"never fetched, key missing",
         [](AccountState& s) { s.snapshot.reset(), s.needsUserAction = true, s.descriptor.caveat = "Spend only"; },
         false, std::nullopt, UsageSeverity::neutral, "needs key", std::nullopt, "Spend only"},
        {"a plan joins the detail",
         [&](AccountState& s) {
             // 20 of 100 gives a 20% bar and 80 credits left; the plan name is then appended to
             // that line after a middle dot.
             snap(s).used = 20, snap(s).limit = 100.0;
             // The identity is an optional, so it has to hold a value before the plan can be set
             // through it.
             snap(s).identity = AccountIdentity{};
             snap(s).identity->plan = "Pro";
         },
         true, 20.0, UsageSeverity::neutral, "20%", UsageSeverity::neutral, "80 of 100 credits left \u00B7 Pro"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        // Built anew for each row, so that nothing one shape sets can reach the next row.
        AccountState state = costAccount();
        c.shape(state);
        const AccountCardModel model = modelOf(state);
        EXPECT_EQ(model.showsBar, c.showsBar);
        // Compares optionals, so a bar at 0 and no bar at all are different results: the negative
        // reading expects 0.0, the zero limit expects nothing. The numbers are compared without a
        // tolerance, so even a change in the order of the arithmetic may show up at 94.6.
        EXPECT_EQ(model.usedPercent, c.barPercent);
        EXPECT_EQ(model.severity, c.severity);
        EXPECT_EQ(model.headline, c.headline);
        EXPECT_EQ(model.headlineSeverity, c.headlineSeverity);
        EXPECT_EQ(model.detailLine, c.detail);
    }
}

// A ledger side and a window with the headline and detail they must give. reportsToday decides
// whether the daily series includes today, and with it which of the two figures leads.
struct WordingCase {
    LedgerSide side;
    int64_t windowDays;
    bool estimate;
    bool reportsToday;
    std::string headline;
    std::string detail;
};

// The line under the headline names the headline's days: today's figure is today's revenue,
// visitors or spend, the window's figure is the window's, whatever window the spend panel shows.
void checkSpendWording() {
    // Both the 1-day and the 30-day revenue rows expect $120, since a reported today leads
    // whatever the window. Only the rows without today fall back to the window's total. The
    // traffic rows read in dollars too, because the test changes the ledger side and leaves the
    // summary's unit alone.
    const std::vector<WordingCase> table = {
        {LedgerSide::revenue, 1, false, true, "$120", "revenue today"},
        {LedgerSide::revenue, 30, false, true, "$120", "revenue today"},
        {LedgerSide::revenue, 30, false, false, "$3,020", "revenue over 30 days"},
        {LedgerSide::traffic, 30, false, true, "$120", "visitors today"},
        {LedgerSide::traffic, 30, false, false, "$3,020", "visitors over 30 days"},
        {LedgerSide::cost, 30, false, true, "$120", "spent today"},
        {LedgerSide::cost, 30, true, true, "$120", "estimated spend today"},
        {LedgerSide::cost, 30, false, false, "$3,020", "spent over 30 days"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(std::string(rawValue(c.side)) + " over " + std::to_string(c.windowDays) +
                     (c.reportsToday ? ", today reported" : ""));
        AccountState state = costAccount();
        state.descriptor.ledgerSide = c.side;
        // Thirty days with an unequal last one keep the two possible headlines apart: the last day
        // alone is 120, and the window is 29 x 100 + 120 = 3,020.
        std::vector<double> days(30, 100.0);
        days.back() = 120;
        // With false the series holds no entry for today, so the card has no figure of today to
        // lead with.
        SpendSummary summary = summaryOver(days, c.reportsToday);
        summary.isEstimate = c.estimate;
        state.snapshot->spendSummary = summary;
        const AccountCardModel model = modelOf(state, false, true, c.windowDays);
        EXPECT_EQ(model.headline, c.headline);
        EXPECT_EQ(model.detailLine, c.detail);
        // A fatal assertion leaves only this helper, not the test that called it: the remaining
        // rows are skipped, but the calling test goes on to its next statement.
        ASSERT_TRUE(model.windowedSpend);
        // The panel's summary keeps the window that was asked for even where the headline speaks
        // of today.
        EXPECT_EQ(model.windowedSpend->windowDays, c.windowDays);
    }
}

TEST(AccountCardModel, headlineColourAndDetailFollowTheReading) {
    checkFigures();
    checkSpendWording();
}

TEST(AccountCardModel, textsAreTheSameUnderACommaLocale) {
    // The comma-decimal locale has to be installed on the machine. Where it is not, the test is
    // reported as skipped with the reason and does not fail.
    if (auto reason = test::CommaLocale::unavailableReason()) {
        GTEST_SKIP() << *reason;
    }
    // The expected texts are literals with a decimal point, such as "$12.50", and a comma between
    // thousands, such as "$3,020". Formatting that followed the process locale would write
    // "$12,50" and break the table.
    test::CommaLocale::run([] {
        checkFigures();
        checkSpendWording();
    });
}

TEST(AccountCardModel, numbersOutsideTheRealLineStillGiveTexts) {
    // 1e300 is finite but far beyond a 64-bit integer, and converting such a double straight to an
    // integer is undefined in C++. A check for NaN and infinity alone would therefore not be
    // enough.
    const double odd[] = {nan, inf, -inf, 1e300, -1e300};
    for (const double value : odd) {
        for (const UsageUnit unit : {UsageUnit::percent, UsageUnit::credits, UsageUnit::usd}) {
            // Puts the odd value in one place at a time: 0 is used, 1 the limit, 2 the remaining
            // amount and 3 the daily spend. Five values, three units and four places make 60
            // readings.
            for (int field = 0; field < 4; ++field) {
                SCOPED_TRACE(std::string(rawValue(unit)) + " field " + std::to_string(field) + " " +
                             std::to_string(value));
                AccountState state = costAccount();
                auto& snapshot = *state.snapshot;
                snapshot.unit = unit;
                // An ordinary 10 wherever used is not the field under test, so that a failure
                // points to a single figure.
                snapshot.used = field == 0 ? value : 10;
                if (field == 1) {
                    snapshot.limit = value;
                }
                if (field == 2) {
                    snapshot.remaining = value;
                    // Gives the odd remainder a sound limit beside it, so the reading has a
                    // percentage and a remainder at once.
                    snapshot.limit = 100.0;
                }
                if (field == 3) {
                    // Three odd days against the two-day window passed below, so the odd values
                    // also go through the cutting and adding up of days.
                    snapshot.spendSummary = summaryOver({value, value, value});
                }
                const AccountCardModel model = modelOf(state, false, true, 2);
                EXPECT_FALSE(model.headline.empty());
                EXPECT_FALSE(model.detailLine.empty());
                // No bar is an acceptable answer to an odd number, but a bar outside 0 to 100 is
                // not. NaN fails both comparisons, so the bounds rule it out as well.
                if (model.usedPercent) {
                    EXPECT_GE(*model.usedPercent, 0);
                    EXPECT_LE(*model.usedPercent, 100);
                }
            }
        }
    }
    // A percent-unit reading without a limit reads its own figure through saturating rounding.
    const struct {
        double used;
        std::string detail;
    } percents[] = {
        {nan, "0% of the session window used"},
        {1e300, "9223372036854775807% of the session window used"},
        {-inf, "-9223372036854775808% of the session window used"},
        {2.5, "3% of the session window used"},
    };
    // NaN reads as 0, while 1e300 and minus infinity stop at the largest and smallest 64-bit
    // integers. 2.5 must give 3, which rounding halves to the even neighbour would turn into 2.
    for (const auto& c : percents) {
        AccountState state = costAccount();
        state.snapshot->unit = UsageUnit::percent;
        state.snapshot->used = c.used;
        EXPECT_EQ(modelOf(state).detailLine, c.detail);
    }
}

TEST(AccountCardModel, titleRowNamesTheProviderOnceAndShowsStalenessOnlyWithAReading) {
    // The provider's name is left out when the label already says it in whatever case, so "openai"
    // and "OPENAI" both drop it while "Work" keeps it. The last row is stale but has no reading,
    // and so gets no pill.
    const struct {
        const char* label;
        bool hasSnapshot;
        bool stale;
        std::optional<std::string> displayName;
        std::optional<std::string> pill;
    } table[] = {
        {"Work", true, false, std::string("OpenAI"), std::nullopt},
        {"openai", true, false, std::nullopt, std::nullopt},
        {"OPENAI", true, true, std::nullopt, std::string("stale 1m")},
        {"Work", false, true, std::string("OpenAI"), std::nullopt},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.label);
        AccountState state = costAccount();
        state.account.label = c.label;
        // 90 seconds is one whole minute and a half, and the pill counts whole minutes: "stale
        // 1m". The time is written before the snapshot may be reset below, because an empty
        // optional has no field to write to.
        state.snapshot->fetchedAt = cardNow().addingTimeInterval(-90);
        if (!c.hasSnapshot) {
            state.snapshot.reset();
        }
        const AccountCardModel model = modelOf(state, c.stale);
        EXPECT_EQ(model.label, c.label);
        EXPECT_EQ(model.displayName, c.displayName);
        EXPECT_EQ(model.stalePill, c.pill);
        // Expected in every row, the one without a reading included: the link depends on the
        // descriptor's address, as the check after the loop confirms.
        EXPECT_EQ(model.dashboardLabel, std::optional<std::string>("Open OpenAI dashboard"));
    }
    AccountState noDashboard = costAccount();
    noDashboard.descriptor.dashboardURL.reset();
    EXPECT_FALSE(modelOf(noDashboard).dashboardLabel);
}

TEST(AccountCardModel, resetTextIsRelativeOrTheBareDate) {
    AccountState state = costAccount();
    // 125 minutes is two hours and five minutes, hence "2h 5m".
    state.snapshot->resetsAt = cardNow().addingTimeInterval(125 * 60);
    EXPECT_EQ(modelOf(state, false, true).resetText, std::optional<std::string>("resets in 2h 5m"));
    const auto absolute = modelOf(state, false, false).resetText;
    ASSERT_TRUE(absolute);
    // The expected date comes from the same formatter the app uses, so no written-out date has to
    // be kept here. The next check makes sure that the word "resets" is not put in front of it.
    EXPECT_EQ(*absolute, Formatting::absolute(*state.snapshot->resetsAt));
    EXPECT_FALSE(absolute->starts_with("resets"));
    state.snapshot->resetsAt.reset();
    EXPECT_FALSE(modelOf(state).resetText);
}

TEST(AccountCardModel, projectionShowsOnlyOnCostAccountsWithAReading) {
    for (const LedgerSide side : {LedgerSide::cost, LedgerSide::revenue, LedgerSide::traffic, LedgerSide::domains}) {
        AccountState state = costAccount();
        state.descriptor.ledgerSide = side;
        // Each side gets the same projection, so a missing line can only come from the ledger
        // side, or from the missing reading further down.
        state.projection = Projection::idle();
        EXPECT_EQ(modelOf(state).projectionLine.has_value(), side == LedgerSide::cost) << rawValue(side);
        state.snapshot.reset();
        EXPECT_FALSE(modelOf(state).projectionLine) << rawValue(side);
    }
    AccountState cost = costAccount();
    cost.projection = Projection::idle();
    EXPECT_EQ(modelOf(cost).projectionLine, std::optional<std::string>("No usage recorded yet"));
}

TEST(AccountCardModel, windowedSummaryFallsBackToTheLastDaysAndThenToTheWhole) {
    const Calendar calendar = utcCalendar();
    // Seven days ending today: yesterday can be cut out; a month cannot, but its last three days can.
    AccountState state = costAccount();
    // Today is 7 and yesterday is 6. The values differ from day to day, so each sum below shows
    // which days were taken.
    state.snapshot->spendSummary = summaryOver({1, 2, 3, 4, 5, 6, 7});
    // One second short of a full day, so that the interval ends inside its last day and does not
    // touch the next midnight. The month below is built the same way, over 30 days ending today.
    const DateInterval yesterday(*calendar.startOfDay(test::daysBefore(1)), 86400.0 - 1);
    const DateInterval month(*calendar.startOfDay(test::daysBefore(29)), 30 * 86400.0 - 1);

    auto cut = modelOf(state, false, true, 3, yesterday).windowedSpend;
    ASSERT_TRUE(cut);
    // The picked interval wins over the 3 days passed beside it: one day, with yesterday's 6.
    EXPECT_EQ(cut->windowDays, 1);
    EXPECT_EQ(cut->windowValue, 6);

    cut = modelOf(state, false, true, 3, month).windowedSpend;
    ASSERT_TRUE(cut);
    // The month starts before the seven days of data, so the card takes the last three days
    // instead: 5 + 6 + 7 = 18.
    EXPECT_EQ(cut->windowDays, 3);
    EXPECT_EQ(cut->windowValue, 18);

    // A one-day window on a series without today cannot be cut either way: the whole summary shows.
    state.snapshot->spendSummary = summaryOver({1, 2, 3, 4, 5, 6, 7}, false);
    cut = modelOf(state, false, true, 1, month).windowedSpend;
    ASSERT_TRUE(cut);
    // All seven days, 1 + 2 + ... + 7 = 28, and windowDays tells the panel that it shows 7 days,
    // not the 1 asked for.
    EXPECT_EQ(cut->windowDays, 7);
    EXPECT_EQ(cut->windowValue, 28);

    state.snapshot->spendSummary.reset();
    EXPECT_FALSE(modelOf(state).windowedSpend);
}

TEST(AccountCardModel, aProviderOnlyListedSaysSoInPlaceOfTheFetchersWords) {
    const std::string fetcherWords = "ElevenLabs: no strategy produced a result";
    // The note replaces the error only when three things hold together: the provider is only
    // listed, no action by the user is needed, and the error is the fetcher's own "no strategy"
    // text. Each later row breaks one of them and must keep its error word for word.
    const struct {
        const char* name;
        ProviderID provider;
        bool needsUserAction;
        std::string error;
        std::string text;
    } table[] = {
        {"listed only", ProviderID::elevenlabs, false, fetcherWords, std::string(ProviderCoverage::listedOnlyNote)},
        {"listed only, with a key to mend", ProviderID::elevenlabs, true, fetcherWords, fetcherWords},
        {"listed only, another failure", ProviderID::elevenlabs, false, "Your keyring is locked.",
         "Your keyring is locked."},
        {"a provider that reads", ProviderID::stripe, false, fetcherWords, fetcherWords},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        AccountState state = costAccount();
        // The provider is named both on the account and on its descriptor, and the two are kept in
        // step so that the model sees one consistent provider.
        state.account.providerID = c.provider;
        state.descriptor.id = c.provider;
        state.errorMessage = c.error;
        state.needsUserAction = c.needsUserAction;
        const AccountCardModel model = modelOf(state);
        ASSERT_TRUE(model.errorRow);
        EXPECT_EQ(model.errorRow->text, c.text);
    }
}

TEST(AccountCardModel, noticeRowsFollowTheWordsOfTheError) {
    using Action = AccountCardModel::ErrorRow::Action;
    // The keyring's own failure texts, whatever their words, are the ones the card recognises.
    const std::string denied = KeychainError::accessDenied("tallywick.ab12").what();
    const std::string approval = KeychainError::interactionRequired("Claude Code-credentials").what();
    // An error brings a row whose button is Retry, or Fix once the user has to act. The approval
    // notice is decided separately, by the wording of the error in any letter case or by the quota
    // flag, so it can appear with no error row at all.
    const struct {
        const char* name;
        std::optional<std::string> error;
        bool needsUserAction;
        bool quotaNeedsApproval;
        std::optional<Action> action;
        bool approval;
    } table[] = {
        {"no error", std::nullopt, false, false, std::nullopt, false},
        {"transport error", std::string("The server did not answer."), false, false, Action::retry, false},
        {"rejected key", std::string("The key was rejected."), true, false, Action::fix, false},
        {"keyring refused", denied, false, false, Action::retry, true},
        {"keyring asks", approval, false, false, Action::retry, true},
        {"locked keyring", std::string("Locked. Unlock your keyring when it asks, then refresh."), false, false,
         Action::retry, true},
        {"unlock in capitals", std::string("UNLOCK YOUR KEYRING WHEN IT ASKS"), false, false, Action::retry, true},
        {"quota waits alone", std::nullopt, false, true, std::nullopt, true},
        {"all three", denied, true, true, Action::fix, true},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        AccountState state = costAccount();
        state.errorMessage = c.error;
        state.needsUserAction = c.needsUserAction;
        state.snapshot->quotaNeedsApproval = c.quotaNeedsApproval;
        const AccountCardModel model = modelOf(state);
        // Fatal, because the checks below dereference both the model's row and the expected
        // action. They also read the expected error, which each table row with an action supplies.
        ASSERT_EQ(model.errorRow.has_value(), c.action.has_value());
        if (model.errorRow) {
            EXPECT_EQ(model.errorRow->text, *c.error);
            EXPECT_EQ(model.errorRow->action, *c.action);
            EXPECT_EQ(model.errorRow->buttonTitle, *c.action == Action::fix ? "Fix" : "Retry");
        }
        EXPECT_EQ(model.showsKeychainApproval, c.approval);
    }
}

TEST(AccountCardModel, aNeverFetchedAccountShowsOnlyItsTitleHeadlineAndDetail) {
    AccountState state = costAccount();
    state.snapshot.reset();
    state.projection = Projection::idle();
    // Stale is passed as true and a projection is set, so the missing pill and projection line
    // follow from the missing reading and not from bare inputs.
    const AccountCardModel model = modelOf(state, true);
    EXPECT_FALSE(model.showsBar);
    EXPECT_FALSE(model.resetText);
    EXPECT_FALSE(model.activity);
    EXPECT_FALSE(model.projectionLine);
    EXPECT_TRUE(model.extraWindows.empty());
    EXPECT_FALSE(model.windowedSpend);
    EXPECT_FALSE(model.stalePill);
}

} // namespace
} // namespace tw
