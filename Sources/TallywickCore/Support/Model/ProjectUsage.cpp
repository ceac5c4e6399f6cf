// Project names, totals over an interval, the ranking of the projects tab, and the JSON form.
#include "Support/Model/ProjectUsage.hpp"

#include "Foundation/Calendar.hpp"
#include "Foundation/Numeric.hpp"
#include "Foundation/Text.hpp"

#include <algorithm>
#include <unordered_set>

namespace tw {

std::string ProjectUsage::name() const {
    std::string_view text = path;
    while (text.size() > 1 && text.back() == '/') {
        text.remove_suffix(1);
    }
    if (text == "/") {
        return "/";
    }
    const auto slash = text.rfind('/');
    return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

ProjectUsage::Totals ProjectUsage::totals(const std::optional<DateInterval>& range, const Calendar& calendar) const {
    // Both bounds are day starts, so every calendar day the range touches is counted, its last
    // day included even when the range ends a second before midnight.
    std::optional<Date> lower;
    std::optional<Date> upper;
    bool unboundable = false;
    if (range) {
        lower = calendar.startOfDay(range->start);
        upper = calendar.startOfDay(range->end());
        // A range the calendar cannot place (non-finite or beyond its years) counts no day.
        unboundable = !lower || !upper;
    }

    Totals totals;
    double cost = 0;
    bool anyCost = false;
    bool anyDay = false;
    std::unordered_set<uint64_t> sessions;
    for (const Day& entry : days) {
        if (unboundable || (range && !(*lower <= entry.day && entry.day <= *upper))) {
            continue;
        }
        anyDay = true;
        if (entry.cost) {
            cost += *entry.cost;
            anyCost = true;
        }
        totals.tokens = saturatingAdd(totals.tokens, entry.tokens);
        totals.turns = saturatingAdd(totals.turns, entry.turns);
        sessions.insert(entry.sessions.begin(), entry.sessions.end());
    }
    if (anyCost) {
        totals.cost = cost;
    }
    totals.sessions = static_cast<int64_t>(sessions.size());
    if (anyDay) {
        totals.lastActive = lastActive;
    }
    return totals;
}

namespace {

// A NaN would break the sort's ordering (and with it std::stable_sort's preconditions); it ranks
// like an absent figure instead.
double orderable(double value) {
    return value == value ? value : 0;
}

double sortKey(const ProjectUsage::Totals& totals, ProjectUsage::Sort sort) {
    switch (sort) {
    case ProjectUsage::Sort::cost:
        return totals.cost.value_or(0);
    case ProjectUsage::Sort::tokens:
        return static_cast<double>(totals.tokens);
    case ProjectUsage::Sort::sessions:
        return static_cast<double>(totals.sessions);
    case ProjectUsage::Sort::recent:
        return totals.lastActive ? totals.lastActive->timeIntervalSince1970() : 0;
    }
    return 0;
}

} // namespace

std::vector<ProjectUsage::Ranked> ProjectUsage::ranked(std::span<const ProjectUsage> projects,
                                                       const std::optional<DateInterval>& range, Sort sort,
                                                       const Calendar& calendar) {
    struct Row {
        Ranked ranked;
        double key;
        double lastActive;
        std::string composedName;
    };
    std::vector<Row> rows;
    rows.reserve(projects.size());
    for (const ProjectUsage& project : projects) {
        Totals totals = project.totals(range, calendar);
        if (!totals.lastActive) {
            continue; // idle in the range
        }
        const double key = orderable(sortKey(totals, sort));
        const double lastActive = orderable(project.lastActive.timeIntervalSinceReferenceDate);
        rows.push_back(Row{Ranked{project, std::move(totals)}, key, lastActive, Text::normalizedNFC(project.name())});
    }
    // UTF-8 byte order of the composed names is their code-point order: "Zeta" before "alpha".
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.key != b.key) {
            return a.key > b.key;
        }
        if (a.lastActive != b.lastActive) {
            return a.lastActive > b.lastActive;
        }
        return a.composedName < b.composedName;
    });
    std::vector<Ranked> result;
    result.reserve(rows.size());
    for (Row& row : rows) {
        result.push_back(std::move(row.ranked));
    }
    return result;
}

} // namespace tw

namespace tw {

void ProjectUsage::Day::encode(JSONEncoder::KeyedContainer& c) const {
    c.encode("day", day);
    c.encodeIfPresent("cost", cost);
    c.encode("tokens", tokens);
    c.encode("turns", turns);
    c.encode("sessions", sessions);
}

ProjectUsage::Day ProjectUsage::Day::decode(const JSONDecoder::KeyedContainer& c) {
    Day entry;
    entry.day = c.decode<Date>("day");
    entry.cost = c.decodeIfPresent<double>("cost");
    entry.tokens = c.decode<int64_t>("tokens");
    entry.turns = c.decode<int64_t>("turns");
    entry.sessions = c.decode<std::vector<uint64_t>>("sessions");
    return entry;
}

void ProjectUsage::encode(JSONEncoder::KeyedContainer& c) const {
    c.encode("path", path);
    c.encodeIfPresent("branch", branch);
    c.encode("lastActive", lastActive);
    c.encode("days", days);
}

ProjectUsage ProjectUsage::decode(const JSONDecoder::KeyedContainer& c) {
    ProjectUsage project;
    project.path = c.decode<std::string>("path");
    project.branch = c.decodeIfPresent<std::string>("branch");
    project.lastActive = c.decode<Date>("lastActive");
    project.days = c.decode<std::vector<Day>>("days");
    return project;
}

} // namespace tw
