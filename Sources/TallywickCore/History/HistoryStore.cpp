// The history files: reading once, spacing and trimming samples, appending lines and rewriting whole.
#include "History/HistoryStore.hpp"

#include "Config/ConfigStore.hpp"
#include "Foundation/FileManager.hpp"
#include "Foundation/ISO8601Format.hpp"
#include "Foundation/NumberText.hpp"
#include "Foundation/Text.hpp"
#include "HostAPI/NullLogger.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <sys/stat.h>
#include <system_error>

namespace tw {
namespace {

// A 90-day history of one sample a minute is about 13 MB; anything far beyond that is not a file this
// store wrote, and reading it whole would only cost memory.
constexpr std::size_t maximumFileBytes = 64 * 1024 * 1024;

// The extra day a file may hold before it is trimmed, so a file is rewritten about once a day.
constexpr double trimSlack = 86'400;

const JSONEncoder& lineEncoder() {
    static const JSONEncoder encoder = [] {
        JSONEncoder e;
        e.sortedKeys = true;
        e.dateEncodingStrategy = JSONEncoder::DateEncodingStrategy::iso8601;
        return e;
    }();
    return encoder;
}

const JSONDecoder& lineDecoder() {
    static const JSONDecoder decoder = [] {
        JSONDecoder d;
        d.dateDecodingStrategy = JSONDecoder::DateDecodingStrategy::iso8601;
        return d;
    }();
    return decoder;
}

// Whether `name` is the history file of the account whose lower-case id is `id`, or a copy kept of
// one of its damaged files ("<id>.damaged-<time>.jsonl"). The id is followed by its dot at once, so
// no other account's id can pass for it.
bool isFileOf(std::string_view name, std::string_view id) {
    if (!name.starts_with(id)) {
        return false;
    }
    name.remove_prefix(id.size());
    return name == ".jsonl" || (name.starts_with(".damaged-") && name.ends_with(".jsonl"));
}

// Whether `name` is a file of this store for any account.
bool isAccountFile(std::string_view name) {
    constexpr std::size_t idLength = 36;
    const std::optional<UUID> id = UUID::fromString(name.substr(0, idLength));
    return id && isFileOf(name, id->lowercaseString());
}

// Deletes the entries of `directory` whose names `belongs` accepts, directories excepted (a link is
// deleted itself, never what it points to). A folder that cannot be read, and a file that cannot be
// deleted, are passed over.
template <class Belongs> void removeFiles(const std::filesystem::path& directory, const Belongs& belongs) {
    std::error_code error;
    std::vector<std::filesystem::path> doomed;
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        std::error_code statusError;
        if (belongs(it->path().filename().string()) && !it->is_directory(statusError)) {
            doomed.push_back(it->path());
        }
    }
    for (const std::filesystem::path& path : doomed) {
        std::filesystem::remove(path, error);
    }
}

enum class FileState { missing, present, unknown };

FileState fileState(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        return FileState::present;
    }
    return errno == ENOENT ? FileState::missing : FileState::unknown;
}

// A JSON number exactly as the grammar allows it, read as the nearest double. Absent for anything else,
// and for "-0" without a fraction, which the general reader takes as the integer 0.
std::optional<double> canonicalNumber(std::string_view& rest) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') {
            ++i;
        }
        return i - from;
    };
    if (i < rest.size() && rest[i] == '-') {
        ++i;
    }
    const std::size_t integerStart = i;
    const std::size_t integerDigits = digits();
    if (integerDigits == 0 || (integerDigits > 1 && rest[integerStart] == '0')) {
        return std::nullopt;
    }
    bool integral = true;
    if (i < rest.size() && rest[i] == '.') {
        ++i;
        integral = false;
        if (digits() == 0) {
            return std::nullopt;
        }
    }
    if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
        ++i;
        integral = false;
        if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) {
            ++i;
        }
        if (digits() == 0) {
            return std::nullopt;
        }
    }
    if (integral && rest[0] == '-' && rest[1] == '0') {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + i, value);
    if (error != std::errc() || end != rest.data() + i) {
        return std::nullopt;
    }
    rest.remove_prefix(i);
    return value;
}

bool consume(std::string_view& rest, std::string_view literal) {
    if (!rest.starts_with(literal)) {
        return false;
    }
    rest.remove_prefix(literal.size());
    return true;
}

std::optional<Date> canonicalDate(std::string_view& rest) {
    constexpr std::size_t length = 20; // 2026-03-01T08:30:00Z
    if (rest.size() < length + 1 || rest[length] != '"') {
        return std::nullopt;
    }
    const auto date = ISO8601Format::parseInternetDateTime(rest.substr(0, length));
    if (date) {
        rest.remove_prefix(length + 1);
    }
    return date;
}

bool repeatsPrevious(const HistorySample& previous, const HistorySample& next) {
    return next.at.timeIntervalSince(previous.at) < HistoryStore::minimumSampleSpacing &&
           next.resetsAt == previous.resetsAt && next.used == previous.used;
}

} // namespace

namespace detail {

std::string encodeHistoryLine(const HistorySample& sample) {
    return lineEncoder().encode(sample);
}

std::optional<HistorySample> decodeCanonicalHistoryLine(std::string_view line) {
    HistorySample sample;
    std::string_view rest = line;
    if (!consume(rest, R"({"at":")")) {
        return std::nullopt;
    }
    const auto at = canonicalDate(rest);
    if (!at) {
        return std::nullopt;
    }
    sample.at = *at;
    if (consume(rest, R"(,"limit":)")) {
        if (!(sample.limit = canonicalNumber(rest))) {
            return std::nullopt;
        }
    }
    if (consume(rest, R"(,"remaining":)")) {
        if (!(sample.remaining = canonicalNumber(rest))) {
            return std::nullopt;
        }
    }
    if (consume(rest, R"(,"resetsAt":")")) {
        if (!(sample.resetsAt = canonicalDate(rest))) {
            return std::nullopt;
        }
    }
    if (!consume(rest, R"(,"used":)")) {
        return std::nullopt;
    }
    const auto used = canonicalNumber(rest);
    if (!used || rest != "}") {
        return std::nullopt;
    }
    sample.used = *used;
    return sample;
}

DecodedHistory decodeHistoryFile(std::string_view text) {
    DecodedHistory decoded;
    std::vector<HistorySample>& samples = decoded.samples;
    const auto take = [&](std::string_view line) {
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            return;
        }
        // Lines this store wrote take the quick path; anything else gets the full decoder.
        if (auto sample = decodeCanonicalHistoryLine(line)) {
            samples.push_back(*sample);
            return;
        }
        if (Text::isValidUTF8(line)) {
            try {
                samples.push_back(lineDecoder().decode<HistorySample>(line));
                return;
            } catch (const DecodingError&) {
                // Counted below: a damaged line costs only itself.
            }
        }
        ++decoded.skippedLines;
    };
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        take(text.substr(start, end - start));
        start = end + 1;
    }
    std::stable_sort(samples.begin(), samples.end(),
                     [](const HistorySample& a, const HistorySample& b) { return a.at < b.at; });
    return decoded;
}

std::string historyCSVNumber(double value) {
    // The shortest form alone would write round figures such as 100000 as "1e+05" while 120000
    // stays plain; whole values up to 2^53, where doubles still count every unit, keep all digits.
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) <= 9007199254740992.0) {
        return NumberText::fixed(value, 0) + ".0";
    }
    std::string text = NumberText::shortest(value);
    if (text.find_first_of(".eni") == std::string::npos) {
        text += ".0";
    }
    return text;
}

} // namespace detail

HistoryStore::HistoryStore(std::optional<std::filesystem::path> directory, std::shared_ptr<const LoggerAPI> logger)
    : directory_(directory ? std::move(*directory) : defaultDirectory(processEnvironment()))
    , logger_(logger ? std::move(logger) : std::make_shared<NullLogger>()) {}

std::filesystem::path HistoryStore::defaultDirectory(const Environment& environment) {
    return ConfigStore::defaultDirectory(environment) / directoryName;
}

std::string HistoryStore::path() const {
    return directory_.string();
}

std::filesystem::path HistoryStore::fileURL(const UUID& accountID) const {
    return directory_ / (accountID.lowercaseString() + ".jsonl");
}

void HistoryStore::record(const UsageSnapshot& snapshot) {
    const HistorySample sample(snapshot);
    std::lock_guard lock(mutex_);
    recordLocked(snapshot.accountID, sample);
}

void HistoryStore::recordLocked(const UUID& accountID, const HistorySample& sample) {
    History& history = historyLocked(accountID);
    std::vector<HistorySample>& samples = history.samples;
    if (!samples.empty() && repeatsPrevious(samples.back(), sample)) {
        return;
    }
    samples.push_back(sample);

    const Date cutoff = sample.at.addingTimeInterval(-retention);
    if (samples.front().at < cutoff.addingTimeInterval(-trimSlack)) {
        std::erase_if(samples, [&](const HistorySample& s) { return s.at < cutoff; });
        // A failed rewrite left the file as it was, so the new sample is still added to it.
        if (history.wholeFile && write(samples, accountID, &history)) {
            return;
        }
        // The file holds samples this process could not read; replacing it with the few in memory
        // would lose them, so the new sample is only added to it.
    }
    append(sample, accountID, history);
}

std::vector<HistorySample> HistoryStore::load(const UUID& accountID) {
    std::lock_guard lock(mutex_);
    return historyLocked(accountID).samples;
}

HistoryStore::History& HistoryStore::historyLocked(const UUID& accountID) {
    if (auto it = cache_.find(accountID); it != cache_.end()) {
        return it->second;
    }
    return cache_.emplace(accountID, readFromDisk(accountID)).first->second;
}

HistoryStore::History HistoryStore::readFromDisk(const UUID& accountID) {
    removeStaleTemporaries(fileURL(accountID));
    std::optional<std::string> bytes;
    try {
        bytes = readFile(fileURL(accountID), maximumFileBytes + 1);
    } catch (const FileError&) {
        return History{{}, false};
    }
    if (!bytes) {
        return History{};
    }
    if (bytes->size() > maximumFileBytes) {
        return History{{}, false};
    }
    detail::DecodedHistory decoded = detail::decodeHistoryFile(*bytes);
    History history{std::move(decoded.samples), true};
    if (decoded.skippedLines == 0) {
        return history;
    }
    // Left as it is, the damage would be read again at every start and dropped silently by the next
    // trim. Kept aside once, it can go now; without a copy the file must not be replaced at all.
    if (!keepDamagedCopy(*bytes, accountID)) {
        history.wholeFile = false;
        return history;
    }
    write(history.samples, accountID, &history);
    return history;
}

bool HistoryStore::keepDamagedCopy(std::string_view bytes, const UUID& accountID) {
    std::string stamp = ISO8601Format::string(Date::now());
    std::replace(stamp.begin(), stamp.end(), ':', '-');
    const std::string base = accountID.lowercaseString() + ".damaged-" + stamp;
    // Never over an earlier copy, even one made in the same second.
    std::string name = base + ".jsonl";
    for (int suffix = 2; fileState(directory_ / name) != FileState::missing; ++suffix) {
        if (suffix > 99) {
            logger_->warning("history", "could not keep a copy of a damaged history: " + name + " exists");
            return false;
        }
        name = base + "-" + NumberText::integer(suffix) + ".jsonl";
    }
    const std::filesystem::path copy = directory_ / name;
    try {
        writeAtomically(copy, bytes, 0600);
    } catch (const FileError& error) {
        logger_->warning("history", std::string("could not keep a copy of a damaged history: ") + error.what());
        return false;
    }
    logger_->warning("history", "copied a damaged history to " + name + "; its unreadable lines are left out");
    return true;
}

void HistoryStore::append(const HistorySample& sample, const UUID& accountID, History& history) {
    std::string line;
    try {
        line = detail::encodeHistoryLine(sample);
    } catch (const EncodingError&) {
        return; // kept in memory only: the file has no form for it
    }
    const std::filesystem::path file = fileURL(accountID);
    if (fileState(file) == FileState::missing) {
        // Recreated whole, so the file again holds everything this process knows.
        write(history.samples, accountID, &history);
        return;
    }
    try {
        appendLine(file, line, 0600);
    } catch (const FileError& error) {
        // The sample stays in memory. Replacing the file instead could lose whatever it holds that this
        // process never read, so nothing else is tried.
        logger_->warning("history", std::string("could not append history: ") + error.what());
    }
}

bool HistoryStore::write(const std::vector<HistorySample>& samples, const UUID& accountID, History* history) {
    std::string text;
    for (const HistorySample& sample : samples) {
        try {
            lineEncoder().encode(sample, text);
            text += '\n';
        } catch (const EncodingError&) {
            // Left out of the file; it stays in memory for this process.
        }
    }
    try {
        createPrivateDirectories(directory_);
        writeAtomically(fileURL(accountID), text, 0600);
    } catch (const FileError& error) {
        logger_->warning("history", std::string("could not write history: ") + error.what());
        return false;
    }
    if (history != nullptr) {
        history->wholeFile = true;
    }
    return true;
}

void HistoryStore::clear(const UUID& accountID) {
    std::lock_guard lock(mutex_);
    cache_.erase(accountID);
    std::error_code ignored;
    std::filesystem::remove(fileURL(accountID), ignored);
    // The copies of its damaged files hold its readings too, so they go with it.
    const std::string id = accountID.lowercaseString();
    removeFiles(directory_, [&](std::string_view name) { return isFileOf(name, id); });
}

void HistoryStore::clearAll() {
    std::lock_guard lock(mutex_);
    cache_.clear();
    removeFiles(directory_, isAccountFile);
}

std::string HistoryStore::csv(const UUID& accountID) {
    const std::vector<HistorySample> samples = load(accountID);
    std::string text = "at,used,limit,remaining,resets_at\n";
    for (const HistorySample& sample : samples) {
        text += ISO8601Format::string(sample.at);
        text += ',';
        text += detail::historyCSVNumber(sample.used);
        text += ',';
        if (sample.limit) {
            text += detail::historyCSVNumber(*sample.limit);
        }
        text += ',';
        if (sample.remaining) {
            text += detail::historyCSVNumber(*sample.remaining);
        }
        text += ',';
        if (sample.resetsAt) {
            text += ISO8601Format::string(*sample.resetsAt);
        }
        text += '\n';
    }
    return text;
}

} // namespace tw
