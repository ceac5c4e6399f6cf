// The session-file reader, the event format and the per-project scan of the Codex session logs.
#include "Providers/Codex/CodexSessionScanner.hpp"

#include "CryptoKit/FNV1a64.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Numeric.hpp"
#include "Providers/Shared/AssistantLogFiles.hpp"
#include "Providers/Shared/AssistantLogJSON.hpp"
#include "Support/Model/ISO8601.hpp"
#include "Support/Model/ProjectAccumulator.hpp"

#include <cstring>
#include <simdjson.h>
#include <sys/stat.h>

namespace tw {
namespace {

constexpr double summaryWindow = 2'592'000;
constexpr size_t padding = simdjson::SIMDJSON_PADDING;

using detail::integerValue;
using detail::stringField;

// A whole session file as it stood when it was opened, followed by the zero bytes the JSON parser
// may read past the last line.
struct SessionFile {
    detail::LogFileStamp stamp; // its size is what was read
    std::vector<char> bytes;    // `stamp.size` bytes of content, then the padding
};

// Read with fstat and pread rather than a memory map: a file that shrinks while it is read must
// give a short read, not a fault. Absent when the file cannot be opened or a read fails.
std::optional<SessionFile> readSession(const detail::FileDescriptor& fd) {
    const auto stamp = detail::LogFileStamp::of(fd);
    if (!stamp) {
        return std::nullopt;
    }
    SessionFile file{*stamp, {}};
    file.bytes.resize(static_cast<size_t>(file.stamp.size) + padding);
    // A file that shrank while being read gives a short count: what was read is the file.
    const auto held = fd.readFully({file.bytes.data(), static_cast<size_t>(file.stamp.size)}, 0);
    if (!held) {
        return std::nullopt;
    }
    // The parse must stop at what was read, not at the size stated before reading.
    file.stamp.size = static_cast<int64_t>(*held);
    file.bytes.resize(*held + padding);
    std::memset(file.bytes.data() + *held, 0, padding);
    return file;
}

bool holdsNeedle(std::string_view line) {
    for (std::string_view needle : CodexSessionScanner::needles()) {
        if (line.find(needle) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// `data` must be followed by at least `padding` readable bytes.
std::optional<CodexSessionScanner::SessionLog> parsePadded(const char* data, size_t size) {
    simdjson::dom::parser parser;
    std::optional<std::string> folder;
    std::optional<std::string> branch;
    uint64_t session = 0;
    std::vector<CodexSessionScanner::Contribution> contributions;
    int64_t previousTotal = 0;

    size_t start = 0;
    while (start < size) {
        const void* feed = std::memchr(data + start, '\n', size - start);
        const size_t end = feed != nullptr ? static_cast<size_t>(static_cast<const char*>(feed) - data) : size;
        const std::string_view line(data + start, end - start);
        start = end + 1;
        if (line.empty() || !holdsNeedle(line)) {
            continue;
        }
        simdjson::dom::element root;
        simdjson::dom::object object;
        simdjson::dom::object payload;
        if (parser.parse(line.data(), line.size(), false).get(root) != simdjson::SUCCESS ||
            root.get_object().get(object) != simdjson::SUCCESS ||
            object["payload"].get_object().get(payload) != simdjson::SUCCESS) {
            continue;
        }
        if (stringField(object, "type") == std::optional<std::string_view>("session_meta")) {
            const auto cwd = stringField(payload, "cwd");
            folder = cwd ? std::optional<std::string>(*cwd) : std::nullopt;
            simdjson::dom::object git;
            std::optional<std::string_view> named;
            if (payload["git"].get_object().get(git) == simdjson::SUCCESS) {
                named = stringField(git, "branch");
            }
            branch = named ? std::optional<std::string>(*named) : std::nullopt;
            auto id = stringField(payload, "id");
            if (!id) {
                id = stringField(payload, "session_id");
            }
            session = FNV1a64::hash(id.value_or(""));
            continue;
        }
        const auto timestamp = stringField(object, "timestamp");
        const std::optional<Date> at = timestamp ? ISO8601::parse(*timestamp) : std::nullopt;
        if (!at) {
            continue;
        }
        const auto kind = stringField(payload, "type");
        if (kind == std::optional<std::string_view>("user_message")) {
            contributions.push_back({*at, 0, 1});
        } else if (kind == std::optional<std::string_view>("token_count")) {
            simdjson::dom::object info;
            simdjson::dom::object usage;
            simdjson::dom::element total;
            if (payload["info"].get_object().get(info) != simdjson::SUCCESS ||
                info["total_token_usage"].get_object().get(usage) != simdjson::SUCCESS ||
                usage["total_tokens"].get(total) != simdjson::SUCCESS) {
                continue;
            }
            const auto runningTotal = integerValue(total);
            if (!runningTotal) {
                continue;
            }
            // A total below the previous one means the session's count started again.
            const int64_t increment =
                *runningTotal >= previousTotal ? saturatingSub(*runningTotal, previousTotal) : *runningTotal;
            if (increment > 0) {
                contributions.push_back({*at, increment, 0});
            }
            previousTotal = *runningTotal;
        }
    }
    if (!folder || folder->empty()) {
        return std::nullopt;
    }
    return CodexSessionScanner::SessionLog{std::move(*folder), std::move(branch), session, std::move(contributions)};
}

} // namespace

CodexSessionScanner::CodexSessionScanner()
    : CodexSessionScanner(detail::openLogForReading) {}

CodexSessionScanner::CodexSessionScanner(detail::LogOpener opener)
    : open_(std::move(opener)) {}

CodexSessionScanner& CodexSessionScanner::shared() {
    static CodexSessionScanner instance;
    return instance;
}

std::filesystem::path CodexSessionScanner::sessionsDirectory(const Environment& environment) {
    return detail::assistantLogFolder(environment, "CODEX_HOME", ".codex", "sessions");
}

std::optional<CodexSessionScanner::SessionLog> CodexSessionScanner::parse(std::string_view bytes) {
    const simdjson::padded_string padded(bytes);
    return parsePadded(padded.data(), padded.size());
}

std::optional<std::vector<ProjectUsage>> CodexSessionScanner::projects(const Environment& environment, Date now) {
    std::lock_guard guard(lock_);
    if (lastScan_ && now < lastScan_->addingTimeInterval(minimumInterval)) {
        return lastResult_;
    }
    auto result = scan(sessionsDirectory(environment), now);
    lastScan_ = now;
    lastResult_ = result;
    return result;
}

std::optional<std::vector<ProjectUsage>> CodexSessionScanner::scan(const std::filesystem::path& directory, Date now) {
    const Calendar calendar = Calendar::tallywick();
    const auto start = calendar.startOfDay(now.addingTimeInterval(-summaryWindow));
    if (!start) {
        return std::nullopt;
    }
    const auto listed = detail::walkLogFiles(directory, *start);
    if (!listed || listed->empty()) {
        return std::nullopt;
    }
    ProjectAccumulator accumulator(calendar);
    std::map<std::string, CacheEntry> next;

    for (const detail::LogFileInfo& file : *listed) {
        std::string key = file.path.string();
        std::optional<CacheEntry> previous = detail::takeCached(cache_, key);
        const CacheEntry* entry = nullptr;
        if (previous && previous->stamp() == file.stamp()) {
            entry = &next.emplace(std::move(key), std::move(*previous)).first->second;
        } else {
            const detail::FileDescriptor fd(open_(file.path));
            if (auto read = readSession(fd)) {
                CacheEntry fresh{read->stamp, parsePadded(read->bytes.data(), static_cast<size_t>(read->stamp.size))};
                entry = &next.emplace(std::move(key), std::move(fresh)).first->second;
            } else if (previous) {
                // A failed read keeps what was known, with its old size and date, so the file is read
                // again at the next scan instead of being taken as unchanged.
                entry = &next.emplace(std::move(key), std::move(*previous)).first->second;
            }
        }
        if (entry == nullptr || !entry->log) {
            continue;
        }
        const SessionLog& log = *entry->log;
        for (const Contribution& contribution : log.contributions) {
            if (!(contribution.at >= *start)) {
                continue;
            }
            accumulator.add(ProjectAccumulator::Turn{log.folder, contribution.at, log.branch, log.session, std::nullopt,
                                                     contribution.tokens, contribution.turns});
        }
    }
    cache_ = std::move(next);
    auto result = accumulator.projects();
    if (result.empty()) {
        return std::nullopt;
    }
    return result;
}

std::map<std::string, CodexSessionScanner::CacheEntry> CodexSessionScanner::cache() const {
    std::lock_guard guard(lock_);
    return cache_;
}

} // namespace tw
