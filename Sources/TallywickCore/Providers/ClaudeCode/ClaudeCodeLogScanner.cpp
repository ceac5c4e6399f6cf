// The log walk, the incremental reader and the line format of the assistant logs.
#include "Providers/ClaudeCode/ClaudeCodeLogScanner.hpp"

#include "Foundation/UUID.hpp"
#include "Providers/ClaudeCode/ClaudeModelTable.hpp"
#include "Providers/ClaudeCode/ClaudeStringTable.hpp"
#include "Providers/ClaudeCode/UsageKeySearch.hpp"
#include "Providers/Shared/AssistantLogFiles.hpp"
#include "Providers/Shared/AssistantLogJSON.hpp"
#include "Support/Model/ISO8601.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <simdjson.h>
#include <string.h>
#include <unordered_map>

namespace tw {
namespace {

// Deep enough for any real log line; deeper lines are refused rather than allowed to grow the parser.
constexpr size_t maximumJSONDepth = 256;
// The read buffer: big enough that syscalls are rare, small enough to stay in the processor's cache
// while the usage search runs over it. It grows only to hold a longer line and shrinks after the file.
constexpr size_t readChunk = 256 * 1024;
constexpr size_t linePadding = simdjson::SIMDJSON_PADDING;

using detail::FileDescriptor;
using detail::stringField;

// A request key for a line that names none: the hash of a fresh random UUID, so it never matches
// another line.
uint64_t randomRequestKeyHash() {
    return FNV1a64::hash(UUID().uuidString());
}

// Missing key 0, other counts as integerValue reads them, other types 0.
int64_t tokenCount(simdjson::dom::object usage, std::string_view key) {
    simdjson::dom::element value;
    if (usage[key].get(value) != simdjson::SUCCESS) {
        return 0;
    }
    return detail::integerValue(value).value_or(0);
}

// The line must be followed by at least linePadding readable bytes.
std::optional<ClaudeLogEntry> parsePaddedLine(simdjson::dom::parser& parser, const char* data, size_t length) {
    simdjson::dom::element root;
    if (parser.parse(data, length, false).get(root) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    simdjson::dom::object line;
    if (root.get_object().get(line) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    if (stringField(line, "type") != std::optional<std::string_view>("assistant")) {
        return std::nullopt;
    }
    simdjson::dom::object message;
    simdjson::dom::object usage;
    std::string_view model;
    if (line["message"].get_object().get(message) != simdjson::SUCCESS ||
        message["usage"].get_object().get(usage) != simdjson::SUCCESS ||
        message["model"].get_string().get(model) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    const auto timestamp = stringField(line, "timestamp");
    const std::optional<Date> at = timestamp ? ISO8601::parse(*timestamp) : std::nullopt;
    if (!at) {
        return std::nullopt;
    }

    ClaudeLogEntry entry;
    entry.at = *at;
    if (auto key = stringField(line, "requestId")) {
        entry.requestIDHash = FNV1a64::hash(*key);
    } else if (auto uuid = stringField(line, "uuid")) {
        entry.requestIDHash = FNV1a64::hash(*uuid);
    } else {
        entry.requestIDHash = randomRequestKeyHash();
    }
    entry.modelIndex = ClaudeModelTable::intern(model);
    entry.inputTokens = tokenCount(usage, "input_tokens");
    entry.outputTokens = tokenCount(usage, "output_tokens");
    entry.cacheReadTokens = tokenCount(usage, "cache_read_input_tokens");
    simdjson::dom::object creation;
    if (usage["cache_creation"].get_object().get(creation) == simdjson::SUCCESS) {
        entry.cacheWrite5mTokens = tokenCount(creation, "ephemeral_5m_input_tokens");
        entry.cacheWrite1hTokens = tokenCount(creation, "ephemeral_1h_input_tokens");
    } else {
        entry.cacheWrite5mTokens = tokenCount(usage, "cache_creation_input_tokens");
        entry.cacheWrite1hTokens = 0;
    }
    entry.folderIndex = ClaudeStringTable::intern(stringField(line, "cwd"));
    entry.branchIndex = ClaudeStringTable::intern(stringField(line, "gitBranch"));
    entry.sessionHash = FNV1a64::hash(stringField(line, "sessionId").value_or(""));
    return entry;
}

simdjson::dom::parser makeParser() {
    simdjson::dom::parser parser;
    // On failure the parser allocates on first use instead, with the default depth.
    if (parser.allocate(readChunk, maximumJSONDepth) != simdjson::SUCCESS) {
        return simdjson::dom::parser{};
    }
    return parser;
}

// Reads a log from an offset to a known size in bounded chunks and cuts lines only around the
// usage-key hits: a line without the key is never looked at byte by byte again.
class LogReader {
public:
    LogReader()
        : parser_(makeParser()) {
        resize(readChunk);
    }

    struct Outcome {
        int64_t consumed = 0;
        int64_t bytesRead = 0;
        int64_t linesParsed = 0;
    };

    // Appends the entries found in [from, size) to `out`; absent when a read fails.
    std::optional<Outcome> read(const FileDescriptor& fd, int64_t from, int64_t size,
                                std::vector<ClaudeLogEntry>& out) {
        Outcome outcome;
        from = std::clamp<int64_t>(from, 0, size);
        int64_t base = from;      // file offset of buffer_[0]
        int64_t readAt = from;    // next file offset to read
        size_t length = 0;        // bytes held
        size_t lineStart = 0;     // start of the line not yet finished
        size_t searchFrom = 0;    // the usage search resumes here
        size_t endSearchFrom = 0; // for a line known to hold the key: the line-feed search resumes here
        bool lineHasKey = false;
        outcome.consumed = from;

        auto handleLine = [&](size_t start, size_t end) {
            if (end - start <= 40) {
                return false;
            }
            ++outcome.linesParsed;
            if (auto entry = parsePaddedLine(parser_, buffer_.data() + start, end - start)) {
                out.push_back(*entry);
                return true;
            }
            return false;
        };

        for (;;) {
            char* const data = buffer_.data();
            // Consume every complete line the buffer holds.
            for (;;) {
                if (!lineHasKey) {
                    const char* hit = detail::findUsageKey(data + searchFrom, data + length);
                    const size_t limit = hit != nullptr ? static_cast<size_t>(hit - data) : length;
                    // Lines before the hit (or before the end) hold no key: skip them whole.
                    if (const void* feed = memrchr(data + lineStart, '\n', limit - lineStart)) {
                        lineStart = static_cast<size_t>(static_cast<const char*>(feed) - data) + 1;
                        outcome.consumed = base + static_cast<int64_t>(lineStart);
                    }
                    if (hit == nullptr) {
                        // The key may straddle the end of what is held.
                        searchFrom = std::max(lineStart, length >= usageKeyLength ? length - (usageKeyLength - 1) : 0);
                        break;
                    }
                    lineHasKey = true;
                    endSearchFrom = limit + usageKeyLength;
                }
                const void* feed = std::memchr(data + endSearchFrom, '\n', length - endSearchFrom);
                if (feed == nullptr) {
                    endSearchFrom = length;
                    break;
                }
                const auto end = static_cast<size_t>(static_cast<const char*>(feed) - data);
                handleLine(lineStart, end);
                lineStart = end + 1;
                outcome.consumed = base + static_cast<int64_t>(lineStart);
                searchFrom = lineStart;
                lineHasKey = false;
            }
            if (readAt >= size) {
                break;
            }
            // Keep only the unfinished line, then refill.
            if (lineStart > 0) {
                std::memmove(data, data + lineStart, length - lineStart);
                length -= lineStart;
                base += static_cast<int64_t>(lineStart);
                searchFrom = std::max(searchFrom, lineStart) - lineStart;
                endSearchFrom = lineHasKey ? endSearchFrom - lineStart : 0;
                lineStart = 0;
            }
            if (length == capacity()) {
                resize(capacity() * 2);
            }
            const size_t want =
                static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(capacity() - length), size - readAt));
            const auto got = fd.readFully({buffer_.data() + length, want}, readAt);
            if (!got) {
                return std::nullopt;
            }
            if (*got == 0) {
                break; // the file shrank while being read: what was read is all there is
            }
            length += *got;
            readAt += static_cast<int64_t>(*got);
            outcome.bytesRead += static_cast<int64_t>(*got);
        }

        // The bytes after the last line feed: a final line still being written, or complete without
        // its line feed. It counts only when it yields an entry.
        if (length > lineStart) {
            const bool hasKey =
                lineHasKey || detail::findUsageKey(buffer_.data() + searchFrom, buffer_.data() + length);
            std::memset(buffer_.data() + length, 0, linePadding);
            if (hasKey && handleLine(lineStart, length)) {
                outcome.consumed = base + static_cast<int64_t>(length);
            }
        }
        return outcome;
    }

    // Drops what one unusually long line made the reader hold.
    void shrink() {
        if (capacity() > readChunk) {
            resize(readChunk);
            buffer_.shrink_to_fit();
        }
        if (parser_.capacity() > 4 * readChunk) {
            parser_ = makeParser();
        }
    }

private:
    static constexpr size_t usageKeyLength = ClaudeCodeLogScanner::usageNeedle().size();

    size_t capacity() const { return buffer_.size() - linePadding; }
    void resize(size_t bytes) { buffer_.resize(bytes + linePadding); }

    std::vector<char> buffer_;
    simdjson::dom::parser parser_;
};

} // namespace

ClaudeCodeLogScanner::ClaudeCodeLogScanner()
    : ClaudeCodeLogScanner(detail::openLogForReading) {}

ClaudeCodeLogScanner::ClaudeCodeLogScanner(detail::LogOpener opener)
    : open_(std::move(opener)) {}

ClaudeCodeLogScanner& ClaudeCodeLogScanner::shared() {
    static ClaudeCodeLogScanner instance;
    return instance;
}

std::filesystem::path ClaudeCodeLogScanner::projectsDirectory(const Environment& environment) {
    return detail::assistantLogFolder(environment, "CLAUDE_CONFIG_DIR", ".claude", "projects");
}

std::optional<std::vector<std::filesystem::path>> ClaudeCodeLogScanner::logFiles(const std::filesystem::path& folder,
                                                                                 Date modifiedAfter) {
    auto found = detail::walkLogFiles(folder, modifiedAfter);
    if (!found) {
        return std::nullopt;
    }
    std::vector<std::filesystem::path> paths;
    paths.reserve(found->size());
    for (auto& file : *found) {
        paths.push_back(std::move(file.path));
    }
    return paths;
}

ClaudeCodeLogScanner::ParseResult ClaudeCodeLogScanner::parse(const std::filesystem::path& file, int64_t from) {
    ParseResult result;
    result.consumed = from;
    const FileDescriptor fd(detail::openLogForReading(file));
    if (!fd.valid()) {
        return result;
    }
    const auto opened = detail::LogFileStamp::of(fd);
    if (!opened) {
        return result;
    }
    LogReader reader;
    if (auto outcome = reader.read(fd, from, opened->size, result.entries)) {
        result.consumed = outcome->consumed;
    } else {
        result.entries.clear();
    }
    return result;
}

std::optional<ClaudeLogEntry> ClaudeCodeLogScanner::parseLine(std::string_view line) {
    thread_local simdjson::dom::parser parser = makeParser();
    const simdjson::padded_string padded(line);
    return parsePaddedLine(parser, padded.data(), padded.size());
}

std::vector<ClaudeLogEntry> ClaudeCodeLogScanner::deduplicated(std::span<const ClaudeLogEntry> entries) {
    std::vector<ClaudeLogEntry> kept;
    kept.reserve(entries.size());
    std::unordered_map<uint64_t, size_t> first;
    first.reserve(entries.size());
    for (const ClaudeLogEntry& entry : entries) {
        const auto [found, isNew] = first.try_emplace(entry.requestIDHash, kept.size());
        if (isNew) {
            kept.push_back(entry);
            continue;
        }
        // A response being streamed is logged once per content block, each line with the counts so
        // far: counts only grow, so the largest of each is the response's own.
        ClaudeLogEntry& merged = kept[found->second];
        merged.inputTokens = std::max(merged.inputTokens, entry.inputTokens);
        merged.outputTokens = std::max(merged.outputTokens, entry.outputTokens);
        merged.cacheWrite5mTokens = std::max(merged.cacheWrite5mTokens, entry.cacheWrite5mTokens);
        merged.cacheWrite1hTokens = std::max(merged.cacheWrite1hTokens, entry.cacheWrite1hTokens);
        merged.cacheReadTokens = std::max(merged.cacheReadTokens, entry.cacheReadTokens);
    }
    return kept;
}

std::optional<std::vector<ClaudeLogEntry>> ClaudeCodeLogScanner::scanEntries(const std::filesystem::path& directory,
                                                                             Date now) {
    std::lock_guard guard(lock_);
    return scanEntriesLocked(directory, now);
}

std::optional<std::vector<ClaudeLogEntry>>
ClaudeCodeLogScanner::scanEntriesLocked(const std::filesystem::path& directory, Date now) {
    auto listed = detail::walkLogFiles(directory, now.addingTimeInterval(-listingWindow));
    if (!listed || listed->empty()) {
        return std::nullopt;
    }
    detail::LogScanStatistics statistics;
    statistics.filesListed = static_cast<int64_t>(listed->size());
    std::map<std::string, CacheEntry> next;
    std::vector<ClaudeLogEntry> list;
    std::unique_ptr<LogReader> reader;

    for (detail::LogFileInfo& file : *listed) {
        std::string key = file.path.string();
        std::optional<CacheEntry> previous = detail::takeCached(cache_, key);
        if (previous && previous->stamp() == file.stamp()) {
            list.insert(list.end(), previous->entries.begin(), previous->entries.end());
            next.emplace(std::move(key), std::move(*previous));
            continue;
        }
        // A read that fails keeps what was known, so the file is retried at the next scan.
        auto keepPrevious = [&] {
            if (previous) {
                list.insert(list.end(), previous->entries.begin(), previous->entries.end());
                next.emplace(key, std::move(*previous));
            }
        };
        const FileDescriptor fd(open_(file.path));
        const auto opened = detail::LogFileStamp::of(fd);
        if (!opened) {
            keepPrevious();
            continue;
        }
        ++statistics.filesOpened;
        // A file that shrank below what was read, or another file now at this path, starts afresh.
        const bool continues = previous && opened->size >= previous->size && opened->size >= previous->consumed &&
                               opened->sameFile(*previous);
        CacheEntry updated{*opened, {}, 0};
        if (continues) {
            updated.entries = std::move(previous->entries);
        }
        const size_t priorCount = updated.entries.size();
        if (!reader) {
            reader = std::make_unique<LogReader>();
        }
        const auto outcome = reader->read(fd, continues ? previous->consumed : 0, opened->size, updated.entries);
        reader->shrink();
        if (!outcome) {
            if (continues) {
                updated.entries.resize(priorCount);
                previous->entries = std::move(updated.entries);
            }
            keepPrevious();
            continue;
        }
        statistics.bytesRead += outcome->bytesRead;
        statistics.linesParsed += outcome->linesParsed;
        updated.consumed = outcome->consumed;
        list.insert(list.end(), updated.entries.begin(), updated.entries.end());
        next.emplace(std::move(key), std::move(updated));
    }
    cache_ = std::move(next);
    statistics_ = statistics;
    return list;
}

std::map<std::string, ClaudeCodeLogScanner::CacheEntry> ClaudeCodeLogScanner::cache() const {
    std::lock_guard guard(lock_);
    return cache_;
}

detail::LogScanStatistics ClaudeCodeLogScanner::lastScanStatistics() const {
    std::lock_guard guard(lock_);
    return statistics_;
}

} // namespace tw
