// The request log "network.jsonl": one line per HTTP request, appended by every fetch at once, never
// holding a secret. Once the file passes its size limit it is compacted to the newer half of its
// lines, none older than 14 days. Every failure drops the record silently: the log must never disturb
// a fetch. The file and any folder it creates are private to the user.
#pragma once

#include "Foundation/Date.hpp"
#include "Support/Diagnostics/NetworkRecord.hpp"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class NetworkLog {
public:
    static constexpr std::string_view fileName = "network.jsonl";
    // The file is compacted once an append leaves it larger than this.
    static constexpr int64_t maximumBytes = 2'000'000;
    // Compaction keeps nothing that started longer than this before the record that triggered it (14 days).
    static constexpr double retention = 1'209'600;

    // The configuration directory of the process environment, plus `fileName`.
    static std::filesystem::path defaultURL();

    // A log over `url`, or one that records and reads nothing without it. Creates nothing until the
    // first record. `compactionLimit` is `maximumBytes` except in tests that compact small files.
    explicit NetworkLog(std::optional<std::filesystem::path> url, int64_t compactionLimit = maximumBytes);
    NetworkLog(const NetworkLog&) = delete;
    NetworkLog& operator=(const NetworkLog&) = delete;

    std::optional<std::string> path() const;

    // Appends one line. Never throws; any failure loses the record. Safe from any thread.
    void record(const NetworkRecord& record) const;
    // Every readable record starting at or after `since`, in file order.
    std::vector<NetworkRecord> records(Date since) const;

private:
    void compactLocked(Date now) const;

    const std::optional<std::filesystem::path> url_;
    const int64_t compactionLimit_;
    mutable std::mutex lock_;
};

namespace detail {

// The line of a record without its line feed: compact, keys sorted, whole-second ISO 8601 dates,
// upper-case UUID, every "/" written as "\/". Throws EncodingError.
std::string encodeNetworkLine(const NetworkRecord& record);
// One line back; absent when it does not decode.
std::optional<NetworkRecord> decodeNetworkLine(std::string_view line);

} // namespace detail

} // namespace tw
