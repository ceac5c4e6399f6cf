// The per-account usage history: one JSON-lines file per account holding a sample per kept refresh,
// read at most once per process and then served from memory. A kept sample costs one appended line;
// the file is rewritten whole only when it is trimmed back to 90 days or has to be recreated, and never
// from memory that did not come from reading the whole file. A line that cannot be read costs only
// itself: the file is copied aside once and rewritten without it. No operation reports an error:
// failures are logged and the samples stay in memory for this process.
#pragma once

#include "Foundation/Environment.hpp"
#include "Foundation/UUID.hpp"
#include "History/HistorySample.hpp"
#include "HostAPI/LoggerAPI.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tw {

struct UsageSnapshot;

class HistoryStore {
public:
    // Samples older than this before the newest one are dropped when the file is trimmed (90 days).
    static constexpr double retention = 7'776'000;
    // An unchanged reading less than this after the previous sample is not stored.
    static constexpr double minimumSampleSpacing = 120;
    static constexpr std::string_view directoryName = "history";

    // Uses `directory`, or the folder "history" in the configuration directory when absent. Touches no file.
    HistoryStore(std::optional<std::filesystem::path> directory, std::shared_ptr<const LoggerAPI> logger);
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    std::string path() const;

    // Stores a sample of the snapshot for its account unless it repeats the previous sample: the same
    // used value and reset time, less than `minimumSampleSpacing` later (or earlier).
    void record(const UsageSnapshot& snapshot);
    // The account's samples in time order: from memory, or read from its file once and kept.
    std::vector<HistorySample> load(const UUID& accountID);
    // Forgets the account's samples and deletes its file and the copies kept of its damaged files;
    // a file that cannot be deleted is ignored. Another account's files stay.
    void clear(const UUID& accountID);
    // Forgets every account's samples and deletes every file named after an account (its history and
    // the copies of its damaged ones), also of accounts no longer configured; nothing else in the
    // folder. A file that cannot be deleted is ignored.
    void clearAll();
    // "at,used,limit,remaining,resets_at" and one line per sample, every line ended by a line feed.
    std::string csv(const UUID& accountID);

    static std::filesystem::path defaultDirectory(const Environment& environment);

private:
    struct History {
        std::vector<HistorySample> samples;
        // True when `samples` are everything the file held that can be read (or there was no file),
        // so the file may be replaced by them. False after a read that failed, and after a damaged
        // file could not be copied aside: replacing it then would destroy what it holds.
        bool wholeFile = true;
    };

    History& historyLocked(const UUID& accountID);
    // The account's samples from its file. A file with lines that do not decode is first copied aside
    // whole, then rewritten with the samples alone, so the damage is kept once and costs no later read.
    History readFromDisk(const UUID& accountID);
    // Writes `bytes` to a new private file "<account>.damaged-<time>.jsonl" beside the history; false
    // (logged) when that fails or the name is taken.
    bool keepDamagedCopy(std::string_view bytes, const UUID& accountID);
    void recordLocked(const UUID& accountID, const HistorySample& sample);
    void append(const HistorySample& sample, const UUID& accountID, History& history);
    // False when the file could not be replaced (logged); it then keeps its old contents.
    bool write(const std::vector<HistorySample>& samples, const UUID& accountID, History* history);
    std::filesystem::path fileURL(const UUID& accountID) const;

    const std::filesystem::path directory_;
    const std::shared_ptr<const LoggerAPI> logger_;
    std::mutex mutex_;
    std::unordered_map<UUID, History> cache_;
};

namespace detail {

// The file form of one sample: compact, keys sorted, whole-second ISO 8601 dates, no line feed.
// Throws EncodingError for a number JSON cannot hold.
std::string encodeHistoryLine(const HistorySample& sample);
// One line in exactly the form this store writes it, read without building a JSON tree; absent for
// any other form (the general decoder then reads it). Where it gives a sample, it is the one the
// general decoder gives.
std::optional<HistorySample> decodeCanonicalHistoryLine(std::string_view line);
struct DecodedHistory {
    // In time order; equal times keep file order.
    std::vector<HistorySample> samples;
    // Lines that are not empty and gave no sample: not UTF-8, torn, glued to the next, or not a sample.
    std::size_t skippedLines = 0;
};

// The samples of a file's text. Lines end at a line feed, and a carriage return just before it (or
// at the very end) is not part of the line, so files with either ending read alike. A line that
// does not decode costs only itself.
DecodedHistory decodeHistoryFile(std::string_view text);
// A number as the comma-separated export writes it: shortest round-trip text, whole values with ".0".
std::string historyCSVNumber(double value);

} // namespace detail

} // namespace tw
