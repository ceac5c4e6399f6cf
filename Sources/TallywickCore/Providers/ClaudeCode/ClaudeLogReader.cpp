// The usage-line reader of the assistant logs.
#include "Providers/ClaudeCode/ClaudeLogReader.hpp"

#include "CryptoKit/FNV1a64.hpp"
#include "Foundation/UUID.hpp"
#include "Providers/ClaudeCode/ClaudeCodeLogScanner.hpp"
#include "Providers/ClaudeCode/UsageKeySearch.hpp"
#include "Providers/Shared/AssistantLogJSON.hpp"
#include "Support/Model/ISO8601.hpp"

#include <algorithm>
#include <cstring>
#include <string.h>

namespace tw::detail {
namespace {

// Deep enough for any real log line; deeper lines are refused rather than allowed to grow the parser.
constexpr size_t maximumJSONDepth = 256;
// The read buffer: big enough that syscalls are rare, small enough to stay in the processor's cache
// while the usage search runs over it. It grows only to hold a longer line and shrinks after the file.
constexpr size_t readChunk = 256 * 1024;
// The parser starts at this capacity and grows by itself for a longer line.
constexpr size_t parserCapacity = 64 * 1024;
constexpr size_t linePadding = simdjson::SIMDJSON_PADDING;
constexpr size_t usageKeyLength = ClaudeCodeLogScanner::usageNeedle().size();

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

} // namespace

simdjson::dom::parser makeClaudeLogParser() {
    simdjson::dom::parser parser;
    // On failure the parser allocates on first use instead, with the default depth.
    if (parser.allocate(parserCapacity, maximumJSONDepth) != simdjson::SUCCESS) {
        return simdjson::dom::parser{};
    }
    return parser;
}

std::optional<ClaudeLogLine> parseClaudeLogLine(simdjson::dom::parser& parser, const char* data, size_t length) {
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
    ClaudeLogLine out;
    if (line["message"].get_object().get(message) != simdjson::SUCCESS ||
        message["usage"].get_object().get(usage) != simdjson::SUCCESS ||
        message["model"].get_string().get(out.model) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    const auto timestamp = stringField(line, "timestamp");
    const std::optional<Date> at = timestamp ? ISO8601::parse(*timestamp) : std::nullopt;
    if (!at) {
        return std::nullopt;
    }
    out.at = *at;
    if (auto key = stringField(line, "requestId")) {
        out.requestIDHash = FNV1a64::hash(*key);
    } else if (auto uuid = stringField(line, "uuid")) {
        out.requestIDHash = FNV1a64::hash(*uuid);
    } else {
        out.requestIDHash = randomRequestKeyHash();
    }
    out.tokens[0] = tokenCount(usage, "input_tokens");
    out.tokens[1] = tokenCount(usage, "output_tokens");
    out.tokens[4] = tokenCount(usage, "cache_read_input_tokens");
    simdjson::dom::object creation;
    if (usage["cache_creation"].get_object().get(creation) == simdjson::SUCCESS) {
        out.tokens[2] = tokenCount(creation, "ephemeral_5m_input_tokens");
        out.tokens[3] = tokenCount(creation, "ephemeral_1h_input_tokens");
    } else {
        out.tokens[2] = tokenCount(usage, "cache_creation_input_tokens");
    }
    out.folder = stringField(line, "cwd");
    out.branch = stringField(line, "gitBranch");
    out.sessionHash = FNV1a64::hash(stringField(line, "sessionId").value_or(""));
    return out;
}

ClaudeLogReader::ClaudeLogReader()
    : parser_(makeClaudeLogParser()) {
    resize(readChunk);
}

size_t ClaudeLogReader::capacity() const {
    return buffer_.size() - linePadding;
}

void ClaudeLogReader::resize(size_t bytes) {
    buffer_.resize(bytes + linePadding);
}

void ClaudeLogReader::shrink() {
    if (capacity() > readChunk) {
        resize(readChunk);
        buffer_.shrink_to_fit();
    }
    if (parser_.capacity() > 4 * readChunk) {
        parser_ = makeClaudeLogParser();
    }
}

int32_t ClaudeLogReader::modelIndex(std::string_view model, ClaudeLogChunk& out) {
    // Lines of one log name few models, mostly the one of the line before.
    for (size_t i = out.models.size(); i > 0; --i) {
        if (out.models[i - 1] == model) {
            return static_cast<int32_t>(i - 1);
        }
    }
    out.models.emplace_back(model);
    return static_cast<int32_t>(out.models.size() - 1);
}

int32_t ClaudeLogReader::contextIndex(const ClaudeLogLine& line, ClaudeLogChunk& out) {
    auto same = [&](const ClaudeLogChunk::Context& context) {
        return context.sessionHash == line.sessionHash && context.folder == line.folder &&
               context.branch == line.branch;
    };
    for (size_t i = out.contexts.size(); i > 0; --i) {
        if (same(out.contexts[i - 1])) {
            return static_cast<int32_t>(i - 1);
        }
    }
    out.contexts.push_back({line.folder ? std::optional<std::string>(*line.folder) : std::nullopt,
                            line.branch ? std::optional<std::string>(*line.branch) : std::nullopt, line.sessionHash});
    return static_cast<int32_t>(out.contexts.size() - 1);
}

bool ClaudeLogReader::handleLine(size_t start, size_t end, ClaudeLogChunk& out) {
    const auto line = parseClaudeLogLine(parser_, buffer_.data() + start, end - start);
    if (!line) {
        return false;
    }
    ClaudeUsageRecord record;
    record.requestIDHash = line->requestIDHash;
    record.at = line->at;
    record.modelIndex = modelIndex(line->model, out);
    record.contextIndex = contextIndex(*line, out);
    for (size_t i = 0; i < record.tokens.size(); ++i) {
        record.tokens[i] = saturatingTokenCount(line->tokens[i]);
    }
    out.records.push_back(record);
    return true;
}

std::optional<ClaudeLogReader::Outcome> ClaudeLogReader::read(const FileDescriptor& fd, int64_t from, int64_t size,
                                                              ClaudeLogChunk& out) {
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
        return this->handleLine(start, end, out);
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
        const bool hasKey = lineHasKey || detail::findUsageKey(buffer_.data() + searchFrom, buffer_.data() + length);
        std::memset(buffer_.data() + length, 0, linePadding);
        if (hasKey && handleLine(lineStart, length)) {
            outcome.consumed = base + static_cast<int64_t>(length);
        }
    }
    return outcome;
}

} // namespace tw::detail
