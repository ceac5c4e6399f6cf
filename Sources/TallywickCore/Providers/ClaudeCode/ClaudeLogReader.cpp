// The usage-line reader of the assistant logs.
#include "Providers/ClaudeCode/ClaudeLogReader.hpp"

#include "CryptoKit/FNV1a64.hpp"
#include "Foundation/RFC3339.hpp"
#include "Foundation/UUID.hpp"
#include "Providers/ClaudeCode/ClaudeCodeLogScanner.hpp"
#include "Providers/ClaudeCode/UsageKeySearch.hpp"
#include "Providers/Shared/AssistantLogJSON.hpp"
#include "Support/Model/ISO8601.hpp"

#include <algorithm>
#include <cstring>
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace ondemand = simdjson::ondemand;

// The value as text; absent when it is not a string. False when the value cannot be read, which
// makes the whole line unreadable. A string without escapes (every one the log writes but the odd
// path or branch) is read where it lies; only one with escapes is unescaped into the parser.
bool readString(ondemand::value& value, std::optional<std::string_view>& out) {
    std::string_view token = value.raw_json_token();
    if (token.empty() || token.front() != '"') {
        ondemand::json_type type;
        out.reset();
        return value.type().get(type) == simdjson::SUCCESS;
    }
    // The token runs up to the next one, so it may end in spaces after the closing quote.
    while (token.size() > 1 && token.back() != '"') {
        token.remove_suffix(1);
    }
    const std::string_view inside = token.substr(1, token.size() - 2);
    if (inside.find('\\') == std::string_view::npos) {
        out = inside;
        return true;
    }
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS) {
        return false;
    }
    out = text;
    return true;
}

// The first quote or backslash from `p` on. The input was validated, so the name's closing quote
// is there; 16 bytes are read at a time, which the padding after every line keeps readable.
const char* quoteOrBackslash(const char* p) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (;; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)));
        if (mask != 0) {
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        }
    }
#else
    while (*p != '"' && *p != '\\') {
        ++p;
    }
    return p;
#endif
}

// The member's name: read where it lies when it holds no escape, as every name the log writes, and
// unescaped otherwise.
bool memberName(ondemand::field& field, std::string_view& out) {
    const char* const raw = field.key().raw();
    const char* const end = quoteOrBackslash(raw);
    if (*end == '"') {
        out = std::string_view(raw, static_cast<size_t>(end - raw));
        return true;
    }
    return field.unescaped_key().get(out) == simdjson::SUCCESS;
}

// The member's index among `names`, or -1.
template <size_t N> int nameIndex(std::string_view key, const std::array<std::string_view, N>& names) {
    for (size_t i = 0; i < N; ++i) {
        // Names of one length mostly differ in their first letter: no byte compare for those.
        if (key.size() == names[i].size() && key.front() == names[i].front() && key == names[i]) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Calls take(index, value) for the first member of each given name, in the object's order; the
// other members are skipped unread. Stops once every name was met when `early` (the rest of the
// object is then skipped by whoever goes on), else walks to the object's end. False when the
// object cannot be walked or `take` refuses.
template <size_t N, class Take>
bool firstMembers(ondemand::object& object, const std::array<std::string_view, N>& names, bool early, Take&& take) {
    std::array<bool, N> met{};
    size_t missing = N;
    for (auto member : object) {
        ondemand::field field;
        if (std::move(member).get(field) != simdjson::SUCCESS) {
            return false;
        }
        std::string_view key;
        if (!memberName(field, key)) {
            return false;
        }
        const int index = nameIndex(key, names);
        if (index < 0 || met[static_cast<size_t>(index)]) {
            continue;
        }
        met[static_cast<size_t>(index)] = true;
        if (!take(static_cast<size_t>(index), field.value())) {
            return false;
        }
        if (--missing == 0 && early) {
            return true;
        }
    }
    return true;
}

bool isObject(ondemand::value& value) {
    ondemand::json_type type;
    return value.type().get(type) == simdjson::SUCCESS && type == ondemand::json_type::object;
}

// A count as the log writes it: missing 0, other counts as integerValue reads them, other types 0.
// A plain integer, as every count the log writes, is read at once.
int64_t tokenCount(ondemand::value& value) {
    int64_t count = 0;
    if (value.get_int64().get(count) == simdjson::SUCCESS) {
        return count;
    }
    return detail::integerValue(value).value_or(0);
}

// The line's timestamp: the fixed layout read directly when nothing around it needs trimming, the
// date reader's every other form otherwise.
std::optional<Date> timestampOf(std::string_view text) {
    const auto plain = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); };
    if (!text.empty() && plain(text.front()) && plain(text.back())) {
        if (auto date = detail::parseRFC3339(text, detail::RFC3339Fraction::allowed)) {
            return date;
        }
    }
    return ISO8601::parse(text);
}

} // namespace

simdjson::ondemand::parser makeClaudeLogParser() {
    simdjson::ondemand::parser parser;
    // On failure the parser allocates on first use instead, with the default depth.
    if (parser.allocate(parserCapacity, maximumJSONDepth) != simdjson::SUCCESS) {
        return simdjson::ondemand::parser{};
    }
    return parser;
}

std::optional<ClaudeLogLine> parseClaudeLogLine(simdjson::ondemand::parser& parser, const char* data, size_t length,
                                                SessionHashMemo* memo) {
    ondemand::document document;
    if (parser.iterate(data, length, length + linePadding).get(document) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    ondemand::object line;
    if (document.get_object().get(line) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    enum Top { type, messageKey, timestampKey, requestId, uuid, cwd, gitBranch, sessionId };
    static constexpr std::array<std::string_view, 8> topNames = {"type", "message", "timestamp", "requestId",
                                                                 "uuid", "cwd",     "gitBranch", "sessionId"};
    std::array<std::optional<std::string_view>, 8> text{};
    bool message = false;
    std::optional<std::string_view> model;
    bool usage = false;
    std::array<int64_t, 5> tokens{};

    // Only the counted fields are read: the message's text and every other member are skipped.
    auto readUsage = [&](ondemand::object& counts) {
        enum Usage { input, output, cacheRead, creationObject, creationTotal };
        static constexpr std::array<std::string_view, 5> usageNames = {"input_tokens", "output_tokens",
                                                                       "cache_read_input_tokens", "cache_creation",
                                                                       "cache_creation_input_tokens"};
        bool split = false;
        int64_t total = 0;
        const bool read = firstMembers(counts, usageNames, true, [&](size_t index, ondemand::value& value) {
            switch (index) {
            case input:
                tokens[0] = tokenCount(value);
                return true;
            case output:
                tokens[1] = tokenCount(value);
                return true;
            case cacheRead:
                tokens[4] = tokenCount(value);
                return true;
            case creationTotal:
                total = tokenCount(value);
                return true;
            default: {
                ondemand::object creation;
                if (!isObject(value) || value.get_object().get(creation) != simdjson::SUCCESS) {
                    return true;
                }
                // The split by cache lifetime wins over the combined count.
                split = true;
                static constexpr std::array<std::string_view, 2> creationNames = {"ephemeral_5m_input_tokens",
                                                                                  "ephemeral_1h_input_tokens"};
                return firstMembers(creation, creationNames, true, [&](size_t window, ondemand::value& count) {
                    tokens[2 + window] = tokenCount(count);
                    return true;
                });
            }
            }
        });
        if (!split) {
            tokens[2] = total;
            tokens[3] = 0;
        }
        return read;
    };
    auto readMessage = [&](ondemand::value& value) {
        ondemand::object object;
        if (!isObject(value) || value.get_object().get(object) != simdjson::SUCCESS) {
            return true;
        }
        message = true;
        static constexpr std::array<std::string_view, 2> messageNames = {"usage", "model"};
        return firstMembers(object, messageNames, true, [&](size_t index, ondemand::value& member) {
            if (index == 1) {
                return readString(member, model);
            }
            ondemand::object counts;
            if (!isObject(member) || member.get_object().get(counts) != simdjson::SUCCESS) {
                return true;
            }
            usage = true;
            return readUsage(counts);
        });
    };
    // The whole line is walked, so a line cut short (one still being written) is refused.
    const bool read = firstMembers(line, topNames, false, [&](size_t index, ondemand::value& value) {
        return index == messageKey ? readMessage(value) : readString(value, text[index]);
    });
    const char* after = nullptr;
    if (!read || document.current_location().get(after) == simdjson::SUCCESS) {
        return std::nullopt; // unreadable, or more follows the object
    }
    if (text[type] != std::optional<std::string_view>("assistant") || !message || !usage || !model ||
        !text[timestampKey]) {
        return std::nullopt;
    }
    const std::optional<Date> at = timestampOf(*text[timestampKey]);
    if (!at) {
        return std::nullopt;
    }
    ClaudeLogLine out;
    out.model = *model;
    out.at = *at;
    if (text[requestId]) {
        out.requestIDHash = FNV1a64::hash(*text[requestId]);
    } else if (text[uuid]) {
        out.requestIDHash = FNV1a64::hash(*text[uuid]);
    } else {
        out.requestIDHash = randomRequestKeyHash();
    }
    out.tokens = tokens;
    out.folder = text[cwd];
    out.branch = text[gitBranch];
    const std::string_view session = text[sessionId].value_or("");
    if (memo == nullptr) {
        out.sessionHash = FNV1a64::hash(session);
    } else {
        if (memo->session != session) {
            memo->session.assign(session);
            memo->hash = FNV1a64::hash(session);
        }
        out.sessionHash = memo->hash;
    }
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
    const auto line = parseClaudeLogLine(parser_, buffer_.data() + start, end - start, &session_);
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
