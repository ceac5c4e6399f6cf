// Month layout and day looks on the shared calendar.
#include "DesignSystem/DateRangePicker/MonthGridModel.hpp"

#include "Foundation/Calendar.hpp"
#include "Foundation/DateFormatter.hpp"

#include <utility>

namespace tw {
namespace {

// Each thread keeps one ICU formatter per locale, pattern and zone, built on first use, so these
// values cost nothing after the first grid; the picker only draws on the GUI thread.
std::string formatted(Date date, const char* pattern, const Calendar& calendar) {
    return DateFormatter("en_GB", pattern, calendar.timeZone()).string(date);
}

} // namespace

std::vector<MonthGridModel::Week> MonthGridModel::weeks(Date month, const Calendar& calendar) {
    const auto parts = calendar.dateComponents({Calendar::Component::year, Calendar::Component::month}, month);
    const auto span = calendar.dateInterval(Calendar::Component::month, month);
    if (!parts.year || !parts.month || !span) {
        return {};
    }
    const auto first = calendar.date({.year = parts.year, .month = parts.month});
    const auto dayCount = calendar.days(span->start, span->end());
    const auto firstWeekday = first ? calendar.component(Calendar::Component::weekday, *first) : std::nullopt;
    if (!first || !dayCount || *dayCount < 1 || !firstWeekday) {
        return {};
    }

    std::vector<std::optional<Date>> cells(static_cast<size_t>((*firstWeekday - Calendar::firstWeekday() + 7) % 7));
    for (int64_t n = 1; n <= *dayCount; ++n) {
        // A day whose midnight a clock change skips starts later than the wall-clock step lands;
        // every cell holds the day's own start so it compares equal to the picker's days.
        const auto day = calendar.dateByAdding(Calendar::Component::day, n - 1, *first);
        cells.push_back(day ? calendar.startOfDay(*day) : std::nullopt);
    }
    while (cells.size() % 7 != 0) {
        cells.emplace_back();
    }

    std::vector<Week> rows;
    for (size_t at = 0; at < cells.size(); at += 7) {
        Week week;
        for (size_t i = 0; i < 7; ++i) {
            week[i] = cells[at + i];
        }
        rows.push_back(week);
    }
    return rows;
}

std::string MonthGridModel::monthTitle(Date month, const Calendar& calendar) {
    return formatted(month, "MMMM yyyy", calendar);
}

std::string MonthGridModel::spokenLabel(Date day, const Calendar& calendar) {
    return formatted(day, "EEEE d MMMM yyyy", calendar);
}

const std::vector<std::string>& MonthGridModel::veryShortSymbols() {
    static const std::vector<std::string> symbols =
        veryShortSymbols(DateFormatter::userStyle(DateFormatter::Style::none, DateFormatter::Style::none)
                             .veryShortStandaloneWeekdaySymbols());
    return symbols;
}

std::vector<std::string> MonthGridModel::veryShortSymbols(std::vector<std::string> fromLocale) {
    if (fromLocale.size() != 7) {
        return {"S", "M", "T", "W", "T", "F", "S"};
    }
    return fromLocale;
}

std::vector<std::string> MonthGridModel::weekdayInitials(const std::vector<std::string>& symbols, int firstWeekday) {
    const std::vector<std::string> seven = veryShortSymbols(symbols);
    std::vector<std::string> out;
    for (int i = 0; i < 7; ++i) {
        out.push_back(seven[static_cast<size_t>(((firstWeekday - 1 + i) % 7 + 7) % 7)]);
    }
    return out;
}

MonthGridModel::DayLook MonthGridModel::look(Date day, const std::optional<DayRange>& selection, Date today,
                                             Date latest) {
    const bool inRange = selection && selection->contains(day);
    const bool isEdge = selection && (day == selection->lower || day == selection->upper);
    const bool isDisabled = day > latest;
    const bool isToday = day == today;

    DayLook look;
    look.numberColor = isEdge ? NumberColor::white : isDisabled ? NumberColor::tertiary : NumberColor::primary;
    look.background = isEdge ? Background::edgeTile : inRange ? Background::band : Background::none;
    look.ring = isToday && !isEdge;
    look.opacity = isDisabled ? 0.35 : 1.0;
    look.enabled = !isDisabled;
    return look;
}

} // namespace tw
