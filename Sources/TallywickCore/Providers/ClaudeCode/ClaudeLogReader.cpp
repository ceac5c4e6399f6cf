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

// The first member of each given name (absent where there is none), found in one walk over the
// object's members: what the object's own look-up by name gives for each, without walking the
// members once per name.
template <size_t N> using Members = std::array<std::optional<simdjson::dom::element>, N>;

template <size_t N>
Members<N> firstMembers(simdjson::dom::object object, const std::array<std::string_view, N>& names) {
    Members<N> found{};
    size_t missing = N;
    for (const simdjson::dom::key_value_pair member : object) {
        for (size_t i = 0; i < N; ++i) {
            if (!found[i] && member.key == names[i]) {
                found[i] = member.value;
                --missing;
                break;
            }
        }
        if (missing == 0) {
            break;
        }
    }
    return found;
}

std::optional<std::string_view> stringOf(const std::optional<simdjson::dom::element>& value) {
    std::string_view text;
    if (!value || value->get_string().get(text) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    return text;
}

std::optional<simdjson::dom::object> objectOf(const std::optional<simdjson::dom::element>& value) {
    simdjson::dom::object object;
    if (!value || value->get_object().get(object) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    return object;
}

// Missing key 0, other counts as integerValue reads them, other types 0.
int64_t tokenCount(const std::optional<simdjson::dom::element>& value) {
    return value ? detail::integerValue(*value).value_or(0) : 0;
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
    enum Top { type, messageKey, timestampKey, requestId, uuid, cwd, gitBranch, sessionId };
    static constexpr std::array<std::string_view, 8> topNames = {"type", "message", "timestamp", "requestId",
                                                                 "uuid", "cwd",     "gitBranch", "sessionId"};
    const auto top = firstMembers(line, topNames);
    if (stringOf(top[type]) != std::optional<std::string_view>("assistant")) {
        return std::nullopt;
    }
    const auto message = objectOf(top[messageKey]);
    if (!message) {
        return std::nullopt;
    }
    static constexpr std::array<std::string_view, 2> messageNames = {"usage", "model"};
    const auto inMessage = firstMembers(*message, messageNames);
    const auto usage = objectOf(inMessage[0]);
    const auto model = stringOf(inMessage[1]);
    if (!usage || !model) {
        return std::nullopt;
    }
    const auto timestamp = stringOf(top[timestampKey]);
    const std::optional<Date> at = timestamp ? ISO8601::parse(*timestamp) : std::nullopt;
    if (!at) {
        return std::nullopt;
    }
    ClaudeLogLine out;
    out.model = *model;
    out.at = *at;
    if (auto key = stringOf(top[requestId])) {
        out.requestIDHash = FNV1a64::hash(*key);
    } else if (auto id = stringOf(top[uuid])) {
        out.requestIDHash = FNV1a64::hash(*id);
    } else {
        out.requestIDHash = randomRequestKeyHash();
    }
    enum Usage { input, output, cacheRead, creationObject, creationTotal };
    static constexpr std::array<std::string_view, 5> usageNames = {
        "input_tokens", "output_tokens", "cache_read_input_tokens", "cache_creation", "cache_creation_input_tokens"};
    const auto counts = firstMembers(*usage, usageNames);
    out.tokens[0] = tokenCount(counts[input]);
    out.tokens[1] = tokenCount(counts[output]);
    out.tokens[4] = tokenCount(counts[cacheRead]);
    if (const auto creation = objectOf(counts[creationObject])) {
        static constexpr std::array<std::string_view, 2> creationNames = {"ephemeral_5m_input_tokens",
                                                                          "ephemeral_1h_input_tokens"};
        const auto windows = firstMembers(*creation, creationNames);
        out.tokens[2] = tokenCount(windows[0]);
        out.tokens[3] = tokenCount(windows[1]);
    } else {
        out.tokens[2] = tokenCount(counts[creationTotal]);
    }
    out.folder = stringOf(top[cwd]);
    out.branch = stringOf(top[gitBranch]);
    out.sessionHash = FNV1a64::hash(stringOf(top[sessionId]).value_or(""));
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
