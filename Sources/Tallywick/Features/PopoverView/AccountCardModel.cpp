// Account card rules: the headline ladder, the detail ladder, the reset and stale texts and the
// notice rows. Rounding only shapes texts; the bar and the colour follow the unrounded share.
#include "Features/PopoverView/AccountCardModel.hpp"

#include "Foundation/Numeric.hpp"
#include "Foundation/Text.hpp"
#include "Support/Catalogue/ProviderCoverage.hpp"
#include "Support/Model/Formatting.hpp"

#include <cmath>

namespace tw {
namespace {

// Works out the texts and flags one account card shows, without touching a widget. The path starts
// in make(), which cuts the spend summary to the chosen window and hands the result to the detail
// line, while the headline reads the snapshot's uncut summary. Headline and detail line each
// return at the first value they find, so the order of their checks decides what the user sees.
// Time and calendar arrive as arguments and the functions share no state, so a draw uses one
// moment throughout.
constexpr std::string_view emDash = "\u2014";
constexpr std::string_view middleDot = " \u00B7 ";

// Halves round away from zero, so 79.5 reads "80". A share of 99.6 reads "100" here while its
// severity is still chosen from 99.6.
std::string roundedPercent(double value) {
    return std::to_string(roundHalfAwayInt64(value));
}

// What the headline's figure is, over the days it covers: the headline reads the fetched summary,
// so the words follow that summary's reading rather than the window's day count.
std::string sideWording(const SpendSummary& fetched, const SpendSummary& windowed, LedgerSide side, Date now,
                        const Calendar& calendar) {
    const std::string days = Formatting::readingDays(fetched.reading(now, calendar), calendar, "over");
    switch (side) {
    case LedgerSide::revenue:
        return "revenue " + days;
    case LedgerSide::traffic:
        return "visitors " + days;
    // Both leave the switch for the shared return below, so a domains account gets the spending
    // words too.
    case LedgerSide::cost:
    case LedgerSide::domains:
        break;
    }
    // The estimate flag comes from the windowed summary, but the days come from the fetched one.
    return (windowed.isEstimate ? "estimated spend " : "spent ") + days;
}

std::string firstDetailPart(const AccountState& state, const UsageSnapshot& snapshot,
                            const std::optional<SpendSummary>& windowed, Date now, const Calendar& calendar) {
    // A percent snapshot ends here even if it also carries a remaining value or a limit. When no
    // share can be worked out, `used` is taken as the percentage itself: 42.4 gives "42% of the
    // session window used".
    if (snapshot.unit == UsageUnit::percent) {
        // `used` may be anything a provider sent; the saturating rounding keeps the text defined.
        const std::optional<double> percent = snapshot.usedPercent();
        return roundedPercent(percent.value_or(snapshot.used)) + "% of the session window used";
    }
    // A reported remaining value wins over limit minus used, so the subtraction further down runs
    // only when none was sent.
    if (snapshot.remaining && snapshot.limit) {
        return Formatting::remainingOfLimit(*snapshot.remaining, *snapshot.limit, snapshot.unit);
    }
    if (snapshot.remaining) {
        return Formatting::amount(*snapshot.remaining, snapshot.unit) + " left";
    }
    if (snapshot.limit) {
        // Use beyond the limit shows as nothing left, not as a negative amount: a limit of 50 with
        // 62 used gives -12, which becomes 0.
        const double left = *snapshot.limit - snapshot.used;
        return Formatting::remainingOfLimit(left > 0 ? left : 0.0, *snapshot.limit, snapshot.unit);
    }
    // Both summaries are dereferenced below, so both must be present.
    if (!windowed || !snapshot.spendSummary) {
        return "balance not reported";
    }
    return sideWording(*snapshot.spendSummary, *windowed, state.descriptor.ledgerSide, now, calendar);
}

} // namespace

// Either cut may come back empty, and then the next choice is tried, so a snapshot that has a
// summary yields one in every case. The result is absent only without a snapshot or without a
// summary.
std::optional<SpendSummary> AccountCardModel::windowedSpendOf(const AccountState& state, int64_t windowDays,
                                                              const std::optional<DateInterval>& windowInterval,
                                                              Date now, const Calendar& calendar) {
    if (!state.snapshot || !state.snapshot->spendSummary) {
        return std::nullopt;
    }
    const SpendSummary& summary = *state.snapshot->spendSummary;
    if (windowInterval) {
        if (auto cut = summary.narrowed(*windowInterval, calendar, now)) {
            return cut;
        }
    }
    if (auto cut = summary.narrowed(windowDays)) {
        return cut;
    }
    return summary;
}

std::string AccountCardModel::headlineOf(const AccountState& state, Date now) {
    if (!state.snapshot) {
        // The missing key takes over the headline only before the first snapshot. Once there is
        // one, its figure stays and needsUserAction merely picks the error row's button.
        return state.needsUserAction ? "needs key" : std::string(emDash);
    }
    const UsageSnapshot& snapshot = *state.snapshot;
    // This tests for presence, not for a value above zero: a share of 0 reads "0%" and does not
    // fall through to the remaining amount.
    if (const auto percent = snapshot.usedPercent()) {
        return roundedPercent(*percent) + "%";
    }
    if (const auto remaining = snapshot.remainingValue()) {
        return Formatting::amount(*remaining, snapshot.unit);
    }
    if (snapshot.spendSummary) {
        return Formatting::readingAmount(*snapshot.spendSummary, now);
    }
    return std::string(emDash);
}

std::string AccountCardModel::detailLineOf(const AccountState& state, const std::optional<SpendSummary>& windowed,
                                           Date now, const Calendar& calendar) {
    if (!state.snapshot) {
        return state.descriptor.caveat.value_or("Not fetched yet");
    }
    const UsageSnapshot& snapshot = *state.snapshot;
    std::string line = firstDetailPart(state, snapshot, windowed, now, calendar);
    // An empty plan name is skipped as well as a missing one, or the line would end in a dangling
    // dot.
    if (snapshot.identity && snapshot.identity->plan && !snapshot.identity->plan->empty()) {
        line += middleDot;
        line += *snapshot.identity->plan;
    }
    return line;
}

AccountCardModel AccountCardModel::make(const AccountState& state, bool stale, bool relativeResets, int64_t windowDays,
                                        const std::optional<DateInterval>& windowInterval, Date now,
                                        const Calendar& calendar) {
    AccountCardModel model;
    const auto& descriptor = state.descriptor;
    const auto& snapshot = state.snapshot;

    model.accentHex = descriptor.accentHex;
    model.providerID = std::string(rawValue(descriptor.id));
    model.label = state.account.label;
    if (!Text::caseInsensitiveEquals(state.account.label, descriptor.displayName)) {
        model.displayName = descriptor.displayName;
    }
    if (descriptor.dashboardURL) {
        model.dashboardLabel = "Open " + descriptor.displayName + " dashboard";
    }
    // The pill's text is the snapshot's age, so an account without a snapshot gets no pill even
    // when marked stale.
    if (stale && snapshot) {
        model.stalePill = Formatting::staleness(snapshot->age(now));
    }

    model.windowedSpend = windowedSpendOf(state, windowDays, windowInterval, now, calendar);
    model.headline = headlineOf(state, now);
    model.detailLine = detailLineOf(state, model.windowedSpend, now, calendar);

    if (snapshot) {
        model.usedPercent = snapshot->usedPercent();
        model.severity = forPercent(model.usedPercent);
        // Headline colour is tied to the share because headlineOf puts the share first: the
        // headline is coloured exactly when it is a percentage, and an amount keeps the primary
        // colour.
        if (model.usedPercent) {
            model.headlineSeverity = model.severity;
        }
        model.showsBar = snapshot->limit && *snapshot->limit > 0;
        if (snapshot->resetsAt) {
            model.resetText = relativeResets ? "resets " + Formatting::relative(*snapshot->resetsAt, now)
                                             : Formatting::absolute(*snapshot->resetsAt);
        }
        model.activity = snapshot->activity;
        // Revenue, traffic and domains accounts leave the outlook line absent.
        if (descriptor.ledgerSide == LedgerSide::cost) {
            model.projectionLine = Formatting::projectionLine(state.projection, snapshot->unit, now);
        }
        model.extraWindows = snapshot->extraWindows;
    }

    // Kept outside the snapshot block so that a failed refresh can show its notice beside the
    // figures of the last snapshot, and a first failure can show it with none.
    if (state.errorMessage) {
        const bool fix = state.needsUserAction;
        // A provider this build only lists ends every fetch without a reading; the card says why
        // instead of quoting the fetcher.
        model.errorRow = ErrorRow{ProviderCoverage::explainsError(state) ? std::string(ProviderCoverage::listedOnlyNote)
                                                                         : *state.errorMessage,
                                  fix ? ErrorRow::Action::fix : ErrorRow::Action::retry, fix ? "Fix" : "Retry"};
    }
    // Either the account or its last snapshot can ask for approval, with or without an error, so
    // this notice and the error row may appear together.
    model.showsKeychainApproval = state.needsKeychainApproval() || (snapshot && snapshot->quotaNeedsApproval);
    return model;
}

} // namespace tw
