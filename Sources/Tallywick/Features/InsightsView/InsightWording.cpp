// The sentences of the portfolio findings.
#include "Features/InsightsView/InsightWording.hpp"

#include "Foundation/NumberText.hpp"
#include "Foundation/Numeric.hpp"
#include "Support/Model/Formatting.hpp"

#include <cmath>
#include <variant>

namespace tw::detail {
namespace {

// Turns one finding, held as a variant, into a symbol, a colour and a sentence. describe() visits
// the variant with a set of lambdas merged into one overloaded callable, and the lambda for the
// finding's type builds the result. Shares and changes arrive as fractions and pass through
// percentage() before they are printed.
template <class... F> struct Overloaded : F... { using F::operator()...; };
// Lets `Overloaded{...}` work out its base types from the lambdas listed in the braces, whose
// types cannot be written down.
template <class... F> Overloaded(F...) -> Overloaded<F...>;

std::string period(int64_t days) {
    return days == 1 ? std::string("yesterday") : "the previous " + NumberText::integer(days) + " days";
}

} // namespace

// The product is rounded, not cut: 0.125 becomes 12.5 and then 13, and -0.125 becomes -13.
int64_t InsightWording::percentage(double fraction) {
    // A previous period with almost no revenue can give a change far past any whole number; the
    // text then shows the largest one rather than wrapping round.
    return roundHalfAwayInt64(fraction * 100);
}

InsightWording InsightWording::describe(const PortfolioInsights::Insight& insight, Date now) {
    using Insight = PortfolioInsights::Insight;
    // The visit must cover each alternative, so a new kind of finding does not compile until it
    // has a lambda here.
    return std::visit(
        Overloaded{
            [](const Insight::RevenueChange& change) -> InsightWording {
                // Exactly no change counts as up.
                if (!(change.value < 0)) {
                    return {"arrow.up.right", OverviewColor::success,
                            "Revenue up " + NumberText::integer(percentage(change.value)) + "% on " +
                                period(change.days)};
                }
                // The word "down" already carries the sign, so the size is printed without it:
                // -0.12 reads "down 12%". A small fall such as -0.004 still lands here and reads
                // "down 0%".
                return {"arrow.down.right", OverviewColor::spend,
                        "Revenue down " + NumberText::integer(percentage(std::fabs(change.value))) + "% on " +
                            period(change.days)};
            },
            [](const Insight::Payback& payback) -> InsightWording {
                const std::string symbol = Formatting::symbol(payback.currency);
                return {"arrow.triangle.2.circlepath", OverviewColor::success,
                        "Every " + symbol + "1 on tools brought back " + symbol + NumberText::fixed(payback.value, 1)};
            },
            [](const Insight::BiggestCost& cost) -> InsightWording {
                return {"chart.pie.fill", OverviewColor::accent,
                        cost.account + " is " + NumberText::integer(percentage(cost.share)) + "% of spend"};
            },
            [now](const Insight::RunningOut& out) -> InsightWording {
                return {"gauge.with.needle", OverviewColor::orange,
                        out.account + " runs out " + Formatting::relative(out.at, now)};
            },
        },
        insight.value);
}

} // namespace tw::detail
