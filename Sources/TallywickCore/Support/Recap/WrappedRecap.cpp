// Building the recap's slides from the account states of one period.
#include "Support/Recap/WrappedRecap.hpp"

#include "Foundation/DateFormatter.hpp"
#include "Foundation/NumberText.hpp"
#include "Foundation/Numeric.hpp"
#include "Support/Model/Formatting.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace tw {

namespace {

using Slide = WrappedRecap::Slide;
using Kind = WrappedRecap::Kind;
using Format = WrappedRecap::Format;
using Item = WrappedRecap::Item;

// One account paired with the summary the recap counts for it.
struct Line {
    // Borrowed from the states given to the constructor, so lines live only while it runs. Slides
    // copy the text they need and keep no pointer.
    const AccountState* state;
    SpendSummary summary;
};

Item itemFor(const Line& line, std::string detail) {
    return Item{line.state->account.label, std::move(detail), std::string(id(line.state->account.providerID)),
                line.state->descriptor.accentHex};
}

// Keeps the order of the states, which later settles ties. A summary that cannot be narrowed to
// the interval counts as a whole, and an account without a spend summary is left out.
std::vector<Line> linesOf(const std::vector<AccountState>& states, const DateInterval& interval,
                          const Calendar& calendar) {
    std::vector<Line> lines;
    for (const AccountState& state : states) {
        if (!state.snapshot || !state.snapshot->spendSummary) {
            continue;
        }
        const SpendSummary& whole = *state.snapshot->spendSummary;
        lines.push_back(Line{&state, whole.narrowed(interval, calendar).value_or(whole)});
    }
    return lines;
}

// Lines with equal keys keep their earlier order, so a repeated build from the same states lists
// them the same way.
template <class Key> void sortDescending(std::vector<Line>& lines, Key key) {
    std::stable_sort(lines.begin(), lines.end(), [&](const Line& a, const Line& b) { return key(a) > key(b); });
}

// Takes the lines as they come, so the caller has to sort them first. Fewer than four lines give a
// shorter list.
std::vector<Item> firstFour(const std::vector<Line>& lines, const auto& detail) {
    std::vector<Item> items;
    for (size_t i = 0; i < lines.size() && i < 4; ++i) {
        items.push_back(itemFor(lines[i], detail(lines[i])));
    }
    return items;
}

// Adds up the earners' daily values and picks the largest day. The earners must share one
// currency, since their values are added without conversion.
std::optional<Slide> bestDaySlide(const std::vector<Line>& earners, const std::string& currency,
                                  const Calendar& calendar) {
    std::map<Date, double> days;
    for (const Line& line : earners) {
        for (const DailySpend& day : line.summary.daily) {
            // Keyed by the start of the day, so entries from several accounts with different times
            // on one day fall into one total.
            days[calendar.startOfDay(day.day).value_or(day.day)] += day.value;
        }
    }
    // With a single day there is nothing for it to be better than.
    if (days.size() < 2) {
        return std::nullopt;
    }
    // The earliest of equal days wins: the map is ordered by day and only a larger total replaces.
    auto best = days.begin();
    for (auto it = days.begin(); it != days.end(); ++it) {
        if (it->second > best->second) {
            best = it;
        }
    }
    // Days that total zero or less have no best one worth showing.
    if (!(best->second > 0)) {
        return std::nullopt;
    }
    // The key is midnight in the calendar's time zone, so it must be formatted in that zone;
    // another one could name the day before.
    const DateFormatter formatter("en_US_POSIX", "EEEE, d MMMM", calendar.timeZone());
    return Slide{Kind::bestDay,
                 "Your best day",
                 best->second,
                 Format::money(currency),
                 formatter.string(best->first),
                 "The day everything clicked.",
                 {}};
}

// Expects at least one earner, sorted by value. The headline is the net sum of the currency, while
// the items show positive accounts only: with windows of 100 and -20 it reads 80 and the one item
// shows 100.
Slide revenueSlide(const std::vector<Line>& earners, double earned, const std::string& currency) {
    std::string caption = earners.size() == 1
                              ? "All of it through " + earners.front().state->descriptor.displayName + "."
                              : "Across " + std::to_string(earners.size()) + " places that pay you.";
    return Slide{
        Kind::revenue,
        "You earned",
        earned,
        Format::money(currency),
        "",
        std::move(caption),
        firstFour(earners, [&](const Line& l) { return Formatting::amount(l.summary.windowValue, currency); })};
}

// Ranks by tokens in a list of its own and leaves the caller's order alone, because the stack
// slide ranks the same costs by money.
std::optional<Slide> tokensSlide(const std::vector<Line>& costs) {
    std::vector<Line> lines;
    for (const Line& line : costs) {
        if (line.summary.reportsTokens && line.summary.windowTokens > 0) {
            lines.push_back(line);
        }
    }
    sortDescending(lines, [](const Line& l) { return l.summary.windowTokens; });
    int64_t total = 0;
    for (const Line& line : lines) {
        // Saturates instead of overflowing, so a huge sum stays positive and passes the test
        // below.
        total = saturatingAdd(total, line.summary.windowTokens);
    }
    if (total <= 0) {
        return std::nullopt;
    }
    // Counts 100,000 tokens as one novel: 130,000 make 1.3 and take the singular, 250,000 make 2.5
    // and take the plural, and 80,000 fall short of one and get the other caption.
    const double books = static_cast<double>(total) / 100000.0;
    const std::string caption = books >= 1 ? "About " + Formatting::grouped(books) + " " +
                                                 (books < 1.5 ? "novel" : "novels") + " worth of words."
                                           : "Every one of them shipped something.";
    return Slide{Kind::tokens,
                 "Tokens put to work",
                 static_cast<double>(total),
                 Format::compact(),
                 "",
                 caption,
                 firstFour(lines, [](const Line& l) {
                     return Formatting::compact(static_cast<double>(l.summary.windowTokens)) + " tokens";
                 })};
}

// The figure is the number of accounts with a positive value, and no amounts are added, so lines
// in different currencies may stand side by side. Each amount is worded from its own summary.
std::optional<Slide> stackSlide(const std::vector<Line>& costs) {
    std::vector<Line> lines;
    for (const Line& line : costs) {
        if (line.summary.windowValue > 0) {
            lines.push_back(line);
        }
    }
    if (lines.empty()) {
        return std::nullopt;
    }
    sortDescending(lines, [](const Line& l) { return l.summary.windowValue; });
    return Slide{Kind::stack,
                 "Your stack",
                 static_cast<double>(lines.size()),
                 Format::count(),
                 lines.size() == 1 ? "tool did the work" : "tools did the work",
                 "Your go-to: " + lines.front().state->account.label + ".",
                 firstFour(lines, [](const Line& l) { return Formatting::money(l.summary.windowValue, l.summary); })};
}

std::optional<Slide> paybackSlide(const std::vector<Line>& costs, const std::string& currency, double earned) {
    double spent = 0;
    for (const Line& line : costs) {
        // Spend in another currency or unit is left out, since a ratio to the earnings would mean
        // nothing.
        if (line.summary.unit == UsageUnit::usd && line.summary.currencyCode == currency) {
            spent += line.summary.windowValue;
        }
    }
    // Positive spend keeps the division valid, and spend below earnings keeps the ratio above 1.
    // Spend of 50 against earnings of 200 gives 4; spend of 200 or more gives no slide.
    if (!(spent > 0 && spent < earned)) {
        return std::nullopt;
    }
    const std::string symbol = currency == "USD" ? "$" : Formatting::symbol(currency);
    return Slide{Kind::payback,
                 "Every " + symbol + "1 in tools brought back",
                 earned / spent,
                 Format::multiplier(),
                 "",
                 Formatting::amount(spent, currency) + " invested, " + Formatting::amount(earned, currency) +
                     " earned.",
                 {}};
}

} // namespace

std::string_view rawValue(WrappedRecap::Kind kind) {
    switch (kind) {
    case Kind::intro:
        return "intro";
    case Kind::revenue:
        return "revenue";
    case Kind::bestDay:
        return "bestDay";
    case Kind::tokens:
        return "tokens";
    case Kind::stack:
        return "stack";
    case Kind::payback:
        return "payback";
    case Kind::outro:
        return "outro";
    }
    // Reached only by a value outside the enumeration, as every named kind returns above.
    return "intro";
}

// Formats the value passed in, not the slide's own figure, so any number can be shown in the
// slide's style. The currency matters only for the money format.
std::string WrappedRecap::Slide::text(double value) const {
    switch (format.kind) {
    case Format::Kind::count:
        return Formatting::grouped(value);
    case Format::Kind::compact:
        return Formatting::compact(value);
    case Format::Kind::multiplier:
        return NumberText::fixed(value, 1) + "\u00D7";
    case Format::Kind::money:
        return Formatting::amount(value, format.currency);
    }
    return Formatting::grouped(value);
}

// Sorts the accounts into earners and costs, settles on one main currency, then adds the slides in
// their showing order. Intro and outro are always present; each slide between them appears only
// when its data supports it, so a recap without figures has exactly two.
WrappedRecap::WrappedRecap(const std::vector<AccountState>& states, const DateInterval& interval, std::string title,
                           const Calendar& calendar)
    : period(std::move(title)) {
    const std::vector<Line> lines = linesOf(states, interval, calendar);
    std::vector<Line> revenue;
    std::vector<Line> costs;
    for (const Line& line : lines) {
        const LedgerSide side = line.state->descriptor.ledgerSide;
        // Revenue must be money, whether or not the account counts in totals. Costs must count in
        // totals but may have any unit, because the token slide needs accounts that report no
        // money.
        if (side == LedgerSide::revenue && line.summary.unit == UsageUnit::usd) {
            revenue.push_back(line);
        } else if (side == LedgerSide::cost && line.state->account.countsInTotals) {
            costs.push_back(line);
        }
    }
    // Per currency, in first-seen order, so that of two equal sums the first one met wins.
    std::vector<std::pair<std::string, double>> sums;
    for (const Line& line : revenue) {
        auto it =
            std::find_if(sums.begin(), sums.end(), [&](const auto& s) { return s.first == line.summary.currencyCode; });
        if (it == sums.end()) {
            sums.emplace_back(line.summary.currencyCode, line.summary.windowValue);
        } else {
            it->second += line.summary.windowValue;
        }
    }
    std::optional<std::pair<std::string, double>> main;
    for (const auto& sum : sums) {
        // A strict comparison keeps the first of equal sums. The winner may still be zero or
        // negative, which the slides below have to test for.
        if (!main || sum.second > main->second) {
            main = sum;
        }
    }

    slides.push_back(Slide{Kind::intro,
                           period,
                           std::nullopt,
                           Format::count(),
                           "Your Tallywick Wrapped",
                           "What your apps earned and what your tools got done.",
                           {}});
    // A positive sum needs at least one positive line of that currency, so the earners below
    // cannot be empty when the revenue slide reads the first of them.
    if (main && main->second > 0) {
        std::vector<Line> earners;
        for (const Line& line : revenue) {
            // Accounts at zero or below are dropped from the list, yet they remain part of the sum
            // shown as the headline.
            if (line.summary.currencyCode == main->first && line.summary.windowValue > 0) {
                earners.push_back(line);
            }
        }
        // Sorted before the slide is built, since it lists the first four as they stand.
        sortDescending(earners, [](const Line& l) { return l.summary.windowValue; });
        slides.push_back(revenueSlide(earners, main->second, main->first));
        if (std::optional<Slide> best = bestDaySlide(earners, main->first, calendar)) {
            slides.push_back(std::move(*best));
        }
    }
    if (std::optional<Slide> tokens = tokensSlide(costs)) {
        slides.push_back(std::move(*tokens));
    }
    if (std::optional<Slide> stack = stackSlide(costs)) {
        slides.push_back(std::move(*stack));
    }
    if (main) {
        // Needs no test for positive earnings here: spend must be above 0 and below the earnings,
        // which fails for a main sum of zero or less.
        if (std::optional<Slide> payback = paybackSlide(costs, main->first, main->second)) {
            slides.push_back(std::move(*payback));
        }
    }
    slides.push_back(Slide{Kind::outro,
                           "Keep building",
                           std::nullopt,
                           Format::count(),
                           "Made with Tallywick",
                           "Spend and revenue, in your tray.",
                           {}});
}

} // namespace tw
