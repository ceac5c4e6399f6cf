// Folds assistant turns read from local coding-assistant logs into one project record per
// repository root, bucketed by calendar day. One accumulator serves one scanner pass.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "Support/Model/ProjectUsage.hpp"
#include "Support/Model/RepoRoots.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace tw {

class ProjectAccumulator {
public:
    // One unit of assistant work.
    struct Turn {
        // The working folder as the log names it.
        std::string folder;
        Date at;
        std::optional<std::string> branch;
        uint64_t session = 0;
        // Estimated cost in US dollars; absent when the source cannot price turns.
        std::optional<double> cost;
        int64_t tokens = 0;
        // How many assistant turns this record stands for.
        int64_t turns = 0;
    };

    // Days are cut on `calendar`; the scanners pass the shared one.
    explicit ProjectAccumulator(Calendar calendar);
    // The same, with the file system the root walk consults.
    ProjectAccumulator(Calendar calendar, detail::RootFileSystem fileManager);

    // Adds the turn to its root's day. The root's branch follows the newest turn added so far
    // that named a real branch (not empty, not "HEAD"), carried across newer turns naming none;
    // a turn that is not strictly newer than the root's latest changes neither time nor branch.
    // A turn whose time has no calendar day (not finite, or beyond the calendar's years) is skipped.
    void add(const Turn& turn);

    // One record per root, days oldest first, newest project first (equal times by path).
    std::vector<ProjectUsage> projects() const;

private:
    struct Key {
        std::string path;
        Date day;

        // By path, then day: iterating the map groups each root's days, oldest first.
        auto operator<=>(const Key&) const = default;
        bool operator==(const Key&) const = default;
    };
    struct Bucket {
        std::optional<double> cost;
        int64_t tokens = 0;
        int64_t turns = 0;
        std::set<uint64_t> sessions;
    };
    struct Latest {
        Date at;
        std::optional<std::string> branch;
    };

    // The start of the day `at` falls on, from the calendar only when `at` leaves the last day asked.
    std::optional<Date> dayStart(Date at);

    std::map<Key, Bucket> buckets;
    std::unordered_map<std::string, Latest> latest;
    Calendar calendar;
    RepoRoots roots;
    detail::RootFileSystem fileManager;
    // Turns come in long runs on the same day, so one calendar look-up serves the whole run.
    std::optional<DateInterval> lastDay;
};

} // namespace tw
