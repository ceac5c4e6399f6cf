// What the assistant logs add up to: the 30-day spend summary at API rates with its daily series and
// costliest model, the usage per project, and whether a session is writing right now. Also the
// scanner's cached entry points that serve them.
#include "Providers/ClaudeCode/ClaudeCodeLogScanner.hpp"

#include "Foundation/Calendar.hpp"
#include "Providers/Shared/AssistantLogFiles.hpp"
#include "Support/Model/Formatting.hpp"

#include <algorithm>
#include <sys/stat.h>
#include <unordered_set>

namespace tw {
namespace {

// A book holding the entries as one file, in their order.
class EntryBook {
public:
    explicit EntryBook(std::span<const ClaudeLogEntry> entries)
        : book(Calendar::tallywick()) {
        records.reserve(entries.size());
        for (const ClaudeLogEntry& entry : entries) {
            const int32_t context =
                book.context(ClaudeUsageContext{entry.folderIndex, entry.branchIndex, entry.sessionHash});
            records.push_back(ClaudeUsageRecord{
                entry.requestIDHash,
                entry.at,
                entry.modelIndex,
                context,
                {saturatingTokenCount(entry.inputTokens), saturatingTokenCount(entry.outputTokens),
                 saturatingTokenCount(entry.cacheWrite5mTokens), saturatingTokenCount(entry.cacheWrite1hTokens),
                 saturatingTokenCount(entry.cacheReadTokens)}});
        }
        book.attach({&records}, {0});
        book.add(0, 0);
    }

    std::vector<ClaudeUsageRecord> records;
    ClaudeUsageBook book;
};

} // namespace

std::optional<SpendSummary> ClaudeCodeLogScanner::summarize(std::span<const ClaudeLogEntry> entries, Date now) {
    return EntryBook(entries).book.summary(now);
}

std::optional<std::vector<ProjectUsage>> ClaudeCodeLogScanner::projects(std::span<const ClaudeLogEntry> entries,
                                                                        Date now) {
    return EntryBook(entries).book.projects(now);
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
    if (!refreshLocked(directory, now)) {
        return std::nullopt;
    }
    // The summary and projects depend on the time only through today and the window's first day:
    // while the book and those two days stay, so do they.
    const Calendar& calendar = book_.calendar();
    const auto days = std::pair(calendar.startOfDay(now), calendar.startOfDay(now.addingTimeInterval(-summaryWindow)));
    if (!bookChanged_ && resultDays_ == days) {
        return lastSummary_;
    }
    lastProjects_ = book_.projects(now);
    lastSummary_ = book_.summary(now);
    resultDays_ = days;
    bookChanged_ = false;
    return lastSummary_;
}

std::optional<ProviderActivity> ClaudeCodeLogScanner::activity(const Environment& environment, Date now) {
    return activity(projectsDirectory(environment), now);
}

bool ClaudeCodeLogScanner::knownModifications(const std::filesystem::path& folder, Date since,
                                              std::vector<Date>& dates) {
    const FolderWatch::Changes* pending = watch_.pending(folder);
    const auto last = watch_.lastRefresh();
    // The last refresh kept every log modified since its listing window's start.
    if (pending == nullptr || !last || since < last->addingTimeInterval(-listingWindow)) {
        return false;
    }
    std::unordered_set<std::string> looked;
    auto look = [&](const std::string& path) {
        if (looked.insert(path).second) {
            if (const auto stamp = detail::listableLog(path, since)) {
                dates.push_back(stamp->modified);
            }
        }
    };
    for (const std::string& entry : pending->entries) {
        look((folder / entry).string());
    }
    for (const std::string& path : retry_) {
        look(path);
    }
    for (const std::string& added : pending->folders) {
        for (const auto& info :
             detail::walkLogFiles(folder / added, since).value_or(std::vector<detail::LogFileInfo>{})) {
            if (looked.insert(info.path.string()).second) {
                dates.push_back(info.modified);
            }
        }
    }
    for (const LogFile* kept : order_) {
        if (kept->modified >= since && looked.count(kept->path) == 0) {
            dates.push_back(kept->modified);
        }
    }
    return true;
}

std::optional<ProviderActivity> ClaudeCodeLogScanner::activity(const std::filesystem::path& folder, Date now) {
    std::lock_guard guard(lock_);
    const Date since = now.addingTimeInterval(-activityWindow);
    // What notification told since the last refresh, when it can be trusted; the walk otherwise.
    std::vector<Date> dates;
    if (!knownModifications(folder, since, dates)) {
        const auto listed = logFiles(folder, since);
        if (!listed) {
            return std::nullopt;
        }
        for (const auto& file : *listed) {
            struct stat st {};
            if (::stat(file.c_str(), &st) == 0) {
                dates.push_back(detail::modificationDate(st));
            }
        }
    }
    std::optional<Date> latest;
    int64_t working = 0;
    for (const Date& modified : dates) {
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
