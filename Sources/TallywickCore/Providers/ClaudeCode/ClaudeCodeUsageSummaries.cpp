// What the assistant logs add up to: the 30-day spend summary at API rates with its daily series and
// costliest model, the usage per project, and whether a session is writing right now. Also the
// scanner's cached entry points that serve them.
#include "Providers/ClaudeCode/ClaudeCodeLogScanner.hpp"

#include "Foundation/Calendar.hpp"
#include "Foundation/Numeric.hpp"
#include "Providers/ClaudeCode/ClaudeModelTable.hpp"
#include "Providers/ClaudeCode/ClaudeStringTable.hpp"
#include "Providers/Shared/AssistantLogFiles.hpp"
#include "Support/Model/Formatting.hpp"
#include "Support/Model/ProjectAccumulator.hpp"

#include <algorithm>
#include <map>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

namespace tw {
namespace {

int64_t tokensOf(const ClaudeLogEntry& entry) {
    int64_t total = saturatingAdd(entry.inputTokens, entry.outputTokens);
    total = saturatingAdd(total, entry.cacheWrite5mTokens);
    total = saturatingAdd(total, entry.cacheWrite1hTokens);
    return saturatingAdd(total, entry.cacheReadTokens);
}

double costOf(const ClaudeLogEntry& entry, const std::optional<ClaudeModelPricing::Rate>& rate) {
    if (!rate) {
        return 0;
    }
    auto perMillion = [](int64_t tokens) { return static_cast<double>(tokens) / 1'000'000.0; };
    double cost = rate->input * perMillion(entry.inputTokens);
    cost += rate->output * perMillion(entry.outputTokens);
    cost += rate->cacheWrite5m() * perMillion(entry.cacheWrite5mTokens);
    cost += rate->cacheWrite1h() * perMillion(entry.cacheWrite1hTokens);
    cost += rate->cacheRead * perMillion(entry.cacheReadTokens);
    return cost;
}

// What one pass needs of the model table, read once per model rather than once per entry: the
// table only grows and its indexes never change, so a copy taken during the pass stays right.
class ModelFacts {
public:
    struct Facts {
        std::optional<ClaudeModelPricing::Rate> rate;
        bool estimated = false;
    };

    const Facts& operator[](int32_t index) {
        auto found = facts_.find(index);
        if (found == facts_.end()) {
            found =
                facts_.emplace(index, Facts{ClaudeModelTable::rate(index), ClaudeModelTable::estimated(index)}).first;
        }
        return found->second;
    }

private:
    std::unordered_map<int32_t, Facts> facts_;
};

// The window start: the start of the day that holds the instant 30 days of seconds before now.
std::optional<Date> windowStart(const Calendar& calendar, Date now) {
    return calendar.startOfDay(now.addingTimeInterval(-ClaudeCodeLogScanner::summaryWindow));
}

} // namespace

std::optional<SpendSummary> ClaudeCodeLogScanner::summarize(std::span<const ClaudeLogEntry> entries, Date now) {
    const Calendar calendar = Calendar::tallywick();
    const auto start = windowStart(calendar, now);
    const auto today = calendar.startOfDay(now);
    if (!start || !today) {
        return std::nullopt;
    }

    // The series days, oldest first: today moved back by whole calendar days. Each entry is placed
    // by comparing its time with these day starts, so the calendar is consulted 32 times per
    // summary rather than once per entry.
    struct SeriesDay {
        Date day;   // as the series reports it
        Date start; // first instant of that day
        double cost = 0;
        int64_t tokens = 0;
    };
    std::vector<SeriesDay> series;
    series.reserve(31);
    for (int n = 30; n >= 0; --n) {
        const auto day = calendar.dateByAdding(Calendar::Component::day, -n, *today);
        const auto dayStart = day ? calendar.startOfDay(*day) : std::nullopt;
        if (dayStart) {
            series.push_back({*day, *dayStart});
        }
    }
    const auto tomorrow = calendar.dateByAdding(Calendar::Component::day, 1, *today);
    const std::optional<Date> seriesEnd = tomorrow ? calendar.startOfDay(*tomorrow) : std::nullopt;

    ModelFacts models;
    std::map<int32_t, double> costByModel;
    double windowCost = 0;
    int64_t windowTokens = 0;
    bool approximate = false;
    bool anyInWindow = false;

    for (const ClaudeLogEntry& entry : deduplicated(entries)) {
        // An entry's day is not before the window start exactly when its time is not: the window
        // starts at a day start.
        if (!(entry.at >= *start)) {
            continue;
        }
        anyInWindow = true;
        const auto& facts = models[entry.modelIndex];
        const double cost = costOf(entry, facts.rate);
        const int64_t tokens = tokensOf(entry);
        costByModel[entry.modelIndex] += cost;
        windowCost += cost;
        windowTokens = saturatingAdd(windowTokens, tokens);
        approximate = approximate || facts.estimated;

        // The last series day starting at or before the entry holds it, unless the entry lies
        // beyond today (a clock ahead of ours) or before the series' first day.
        if (seriesEnd && entry.at >= *seriesEnd) {
            continue;
        }
        const auto after = std::upper_bound(series.begin(), series.end(), entry.at,
                                            [](Date at, const SeriesDay& day) { return at < day.start; });
        if (after != series.begin()) {
            SeriesDay& day = *(after - 1);
            day.cost += cost;
            day.tokens = saturatingAdd(day.tokens, tokens);
        }
    }
    if (!anyInWindow) {
        return std::nullopt;
    }

    // Ties go to the model met first in the table, so the label does not flicker between scans.
    int32_t topModel = costByModel.begin()->first;
    double topCost = costByModel.begin()->second;
    for (const auto& [index, cost] : costByModel) {
        if (cost > topCost) {
            topModel = index;
            topCost = cost;
        }
    }

    std::vector<DailySpend> daily;
    daily.reserve(series.size());
    double todayCost = 0;
    int64_t todayTokens = 0;
    for (const SeriesDay& day : series) {
        daily.push_back(DailySpend{day.day, day.cost, day.tokens, std::nullopt});
        if (day.start == *today) {
            todayCost = day.cost;
            todayTokens = day.tokens;
        }
    }

    return SpendSummary(UsageUnit::usd, todayCost, todayTokens, windowCost, windowTokens, 30,
                        ClaudeModelTable::name(topModel).value_or("unknown"), "Top model", std::move(daily),
                        "local Claude logs at API rates", true, approximate, true, std::nullopt, "USD");
}

std::optional<std::vector<ProjectUsage>> ClaudeCodeLogScanner::projects(std::span<const ClaudeLogEntry> entries,
                                                                        Date now) {
    const Calendar calendar = Calendar::tallywick();
    const auto start = windowStart(calendar, now);
    if (!start) {
        return std::nullopt;
    }
    ProjectAccumulator accumulator(calendar);
    ModelFacts models;
    // Folder and branch texts are read from the table once per index.
    std::unordered_map<int32_t, std::optional<std::string>> strings;
    auto text = [&](int32_t index) -> const std::optional<std::string>& {
        auto found = strings.find(index);
        if (found == strings.end()) {
            found = strings.emplace(index, ClaudeStringTable::name(index)).first;
        }
        return found->second;
    };

    for (const ClaudeLogEntry& entry : entries) {
        if (!(entry.at >= *start)) {
            continue;
        }
        const auto& folder = text(entry.folderIndex);
        if (!folder) {
            continue;
        }
        ProjectAccumulator::Turn turn;
        turn.folder = *folder;
        turn.at = entry.at;
        turn.branch = text(entry.branchIndex);
        turn.session = entry.sessionHash;
        turn.cost = costOf(entry, models[entry.modelIndex].rate);
        turn.tokens = tokensOf(entry);
        turn.turns = 1;
        accumulator.add(turn);
    }
    auto result = accumulator.projects();
    if (result.empty()) {
        return std::nullopt;
    }
    return result;
}

std::optional<SpendSummary> ClaudeCodeLogScanner::summary(const Environment& environment, Date now) {
    std::lock_guard guard(lock_);
    return summaryLocked(environment, now);
}

std::optional<SpendSummary> ClaudeCodeLogScanner::summaryLocked(const Environment& environment, Date now) {
    if (lastScan_ && lastResult_ && now < lastScan_->addingTimeInterval(minimumInterval)) {
        return lastResult_;
    }
    auto result = scanLocked(projectsDirectory(environment), now);
    lastScan_ = now;
    lastResult_ = result;
    return result;
}

std::optional<std::vector<ProjectUsage>> ClaudeCodeLogScanner::projects(const Environment& environment, Date now) {
    std::lock_guard guard(lock_);
    summaryLocked(environment, now);
    return lastProjects_;
}

std::optional<SpendSummary> ClaudeCodeLogScanner::scanLocked(const std::filesystem::path& directory, Date now) {
    auto list = scanEntriesLocked(directory, now);
    if (!list) {
        return std::nullopt;
    }
    const auto unique = deduplicated(*list);
    lastProjects_ = projects(unique, now);
    return summarize(unique, now);
}

std::optional<ProviderActivity> ClaudeCodeLogScanner::activity(const Environment& environment, Date now) {
    return activity(projectsDirectory(environment), now);
}

std::optional<ProviderActivity> ClaudeCodeLogScanner::activity(const std::filesystem::path& folder, Date now) {
    std::lock_guard guard(lock_);
    const auto listed = logFiles(folder, now.addingTimeInterval(-activityWindow));
    if (!listed) {
        return std::nullopt;
    }
    std::optional<Date> latest;
    int64_t working = 0;
    for (const auto& file : *listed) {
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0) {
            continue;
        }
        const Date modified = detail::modificationDate(st);
        latest = latest ? std::max(*latest, modified) : modified;
        // A date after now (a clock ahead of ours) counts as working too.
        if (now.timeIntervalSince(modified) <= workingWindow) {
            ++working;
        }
    }
    if (!latest) {
        return ProviderActivity{false, std::nullopt, 0, "No recent sessions"};
    }
    std::string detail;
    if (working == 0) {
        detail = "Last active " + Formatting::relative(*latest, now);
    } else if (working == 1) {
        detail = "Working now";
    } else {
        detail = "Working now in " + std::to_string(working) + " sessions";
    }
    return ProviderActivity{working > 0, latest, working, std::move(detail)};
}

} // namespace tw
