// Appending, compacting and reading the request log.
#include "Support/Diagnostics/NetworkLog.hpp"

#include "Config/ConfigStore.hpp"
#include "Foundation/Environment.hpp"
#include "Foundation/FileManager.hpp"

#include <sys/stat.h>

namespace tw {
namespace {

// Compaction and reading take the whole file into memory. The log stays near its limit on its own, so
// a file far larger was not written by it and is left alone rather than read.
constexpr std::size_t maximumReadBytes = 64 * 1024 * 1024;

const JSONEncoder& lineEncoder() {
    // Made once; its settings never change, so every thread may encode with it.
    static const JSONEncoder encoder = [] {
        JSONEncoder e;
        e.sortedKeys = true;
        e.escapeSlashes = true;
        e.dateEncodingStrategy = JSONEncoder::DateEncodingStrategy::iso8601;
        return e;
    }();
    return encoder;
}

template <class F> void forEachLine(std::string_view bytes, F&& body) {
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view line = bytes.substr(0, end);
        if (!line.empty()) {
            body(line);
        }
        if (end == std::string_view::npos) {
            break;
        }
        bytes.remove_prefix(end + 1);
    }
}

std::optional<int64_t> fileSize(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return static_cast<int64_t>(st.st_size);
}

} // namespace

namespace detail {

std::string encodeNetworkLine(const NetworkRecord& record) {
    return lineEncoder().encode(record);
}

std::optional<NetworkRecord> decodeNetworkLine(std::string_view line) {
    JSONDecoder decoder;
    decoder.dateDecodingStrategy = JSONDecoder::DateDecodingStrategy::iso8601;
    try {
        return decoder.decode<NetworkRecord>(line);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

} // namespace detail

std::filesystem::path NetworkLog::defaultURL() {
    return ConfigStore::defaultDirectory(processEnvironment()) / fileName;
}

NetworkLog::NetworkLog(std::optional<std::filesystem::path> url, int64_t compactionLimit)
    : url_(std::move(url))
    , compactionLimit_(compactionLimit) {}

std::optional<std::string> NetworkLog::path() const {
    if (!url_) {
        return std::nullopt;
    }
    return url_->string();
}

void NetworkLog::record(const NetworkRecord& record) const {
    if (!url_) {
        return;
    }
    std::string line;
    try {
        line = detail::encodeNetworkLine(record);
    } catch (const std::exception&) {
        return;
    }
    line += '\n';

    std::lock_guard guard(lock_);
    try {
        if (url_->has_parent_path()) {
            try {
                createPrivateDirectories(url_->parent_path());
            } catch (const FileError&) {
                // The append below fails on its own if the folder is really missing.
            }
        }
        // Opens, adds the line in one write after repairing a cut-off last line, and closes again.
        appendLine(*url_, line, 0600);
    } catch (const std::exception&) {
        return;
    }
    if (const auto size = fileSize(*url_); size && *size > compactionLimit_) {
        compactLocked(record.at);
    }
}

void NetworkLog::compactLocked(Date now) const {
    try {
        if (const auto size = fileSize(*url_); !size || static_cast<uint64_t>(*size) > maximumReadBytes) {
            return;
        }
        const std::optional<std::string> bytes = readFile(*url_, maximumReadBytes);
        if (!bytes) {
            return;
        }
        std::vector<std::string_view> lines;
        forEachLine(*bytes, [&](std::string_view line) { lines.push_back(line); });

        const Date cutoff = now.addingTimeInterval(-retention);
        std::string kept;
        // The newer half; with an odd count the middle line goes with the older half.
        for (std::size_t i = lines.size() - lines.size() / 2; i < lines.size(); ++i) {
            const auto decoded = detail::decodeNetworkLine(lines[i]);
            if (decoded && decoded->at >= cutoff) {
                kept.append(lines[i]);
                kept += '\n';
            }
        }
        writeAtomically(*url_, kept, 0600);
    } catch (const std::exception&) {
        // The file stays as it was; the next append past the limit tries again.
    }
}

std::vector<NetworkRecord> NetworkLog::records(Date since) const {
    if (!url_) {
        return {};
    }
    std::optional<std::string> bytes;
    {
        std::lock_guard guard(lock_);
        removeStaleTemporaries(*url_);
        try {
            bytes = readFile(*url_, maximumReadBytes);
        } catch (const std::exception&) {
            return {};
        }
    }
    std::vector<NetworkRecord> result;
    if (!bytes) {
        return result;
    }
    forEachLine(*bytes, [&](std::string_view line) {
        if (auto decoded = detail::decodeNetworkLine(line); decoded && decoded->at >= since) {
            result.push_back(std::move(*decoded));
        }
    });
    return result;
}

} // namespace tw
