// How much work the local coding assistants did in one project (a repository, or a plain folder),
// day by day; the totals of a project over an interval, and the ranking the projects tab shows.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Foundation/RawEnum.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class Calendar;

struct ProjectUsage {
    struct Day {
        // The start of the calendar day, on the calendar the record was built with.
        Date day;
        // Estimated cost in US dollars; absent when no turn of the day carried a cost.
        std::optional<double> cost;
        int64_t tokens = 0;
        int64_t turns = 0;
        // Distinct session identifiers with a turn that day, ascending as built.
        std::vector<uint64_t> sessions;

        // Every key but "cost" is required.
        void encode(JSONEncoder::KeyedContainer& c) const;
        static Day decode(const JSONDecoder::KeyedContainer& c);

        bool operator==(const Day&) const = default;
    };

    // The figures of one project over an interval.
    struct Totals {
        std::optional<double> cost;
        int64_t tokens = 0;
        int64_t turns = 0;
        // Distinct sessions over all counted days: a session active on two days counts once.
        int64_t sessions = 0;
        // The project's own `lastActive` when any day was counted; absent when it was idle.
        std::optional<Date> lastActive;

        bool operator==(const Totals&) const = default;
    };

    enum class Sort : uint8_t { cost, tokens, sessions, recent };

    // A project with its totals over the ranking's interval.
    struct Ranked;

    // The repository root, or the working folder itself when no repository encloses it.
    std::string path;
    // Never empty and never "HEAD" when built by the accumulator.
    std::optional<std::string> branch;
    // Time of the newest recorded turn.
    Date lastActive;
    // One entry per calendar day with activity; as built, oldest first and no day twice.
    std::vector<Day> days;

    const std::string& id() const { return path; }
    // The last path component, trailing "/" ignored: "/r/shop/" gives "shop", "/" gives "/".
    std::string name() const;

    // The figures of the days that fall on the calendar days `range` touches (every day when no
    // range is given), both end days included.
    Totals totals(const std::optional<DateInterval>& range, const Calendar& calendar) const;

    // Projects with any day in `range`, ordered by `sort` descending, then the more recent first,
    // then by name in code-point order of the composed form; ties keep their input order.
    static std::vector<Ranked> ranked(std::span<const ProjectUsage> projects, const std::optional<DateInterval>& range,
                                      Sort sort, const Calendar& calendar);

    // Every key but "branch" is required.
    void encode(JSONEncoder::KeyedContainer& c) const;
    static ProjectUsage decode(const JSONDecoder::KeyedContainer& c);

    bool operator==(const ProjectUsage&) const = default;
};

struct ProjectUsage::Ranked {
    ProjectUsage project;
    Totals totals;

    bool operator==(const Ranked&) const = default;
};

namespace detail {

struct ProjectSortRow {
    ProjectUsage::Sort value;
    std::string_view raw;
    std::string_view title;
};

template <> struct RawCases<ProjectUsage::Sort> {
    static constexpr std::array<ProjectSortRow, 4> rows{{
        {ProjectUsage::Sort::cost, "cost", "Cost"},
        {ProjectUsage::Sort::tokens, "tokens", "Tokens"},
        {ProjectUsage::Sort::sessions, "sessions", "Sessions"},
        {ProjectUsage::Sort::recent, "recent", "Recent"},
    }};
    static_assert(isWellFormedRawTable(rows));
};

} // namespace detail

// The label the projects tab shows for an order.
constexpr std::string_view title(ProjectUsage::Sort sort) {
    return detail::rawRow(sort).title;
}

} // namespace tw
