// The incremental reading of an MCP reply body.
#include "Support/MCP/MCPReplyReader.hpp"

#include "Foundation/JSONValue.hpp"
#include "Foundation/Text.hpp"
#include "HostAPI/HTTPAPIError.hpp"

namespace tw::detail {

namespace {

// Reads a reply body piece by piece, as an event stream or as one JSON object, without being told
// which. take splits the bytes into lines for line, which gathers data fields until a blank line
// makes dispatch parse them and keep the object that answers this request. take returns false once
// that answer is found. finish comes after the last piece: it flushes a cut-off stream, then falls
// back to the whole body.
std::string_view trimmedSpacesAndTabs(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<nlohmann::json> parsedObject(std::string_view text) {
    if (!Text::isValidUTF8(text)) {
        return std::nullopt;
    }
    std::optional<nlohmann::json> parsed = parseJSON(text);
    if (parsed && parsed->is_object()) {
        return parsed;
    }
    return std::nullopt;
}

[[noreturn]] void tooLarge() {
    throw HTTPAPIError::transport("the response was too large");
}

} // namespace

MCPReplyReader::MCPReplyReader(int64_t answerID, std::size_t limit)
    : answerID_(answerID)
    , limit_(limit) {}

bool MCPReplyReader::take(std::span<const uint8_t> piece) {
    for (const uint8_t byte : piece) {
        const char c = static_cast<char>(byte);
        // The test asks whether the choice is still open, not whether it is false. The first byte
        // that is not white space settles it for good: "{" keeps the body as possible JSON, while
        // the "d" of "data:" rules that out.
        if (!mayBeJSON_ && c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            mayBeJSON_ = c == '{';
        }
        // Leading white space is kept while the choice is open. Once JSON is ruled out, that copy
        // is dropped and its memory released.
        if (mayBeJSON_.value_or(true)) {
            if (whole_.size() == limit_) {
                tooLarge();
            }
            whole_ += c;
        } else if (!whole_.empty()) {
            whole_.clear();
            whole_.shrink_to_fit();
        }
        // "\r\n" is one line end: the "\r" already ended the line, and counting the "\n" as a
        // blank line would dispatch an event too early. The flag outlives the call, so the pair
        // may be split between two pieces.
        if (c == '\n' && afterCR_) {
            afterCR_ = false;
            continue;
        }
        afterCR_ = c == '\r';
        if (c == '\n' || c == '\r') {
            line(pending_);
            pending_.clear();
            // The rest of the piece is left unread.
            if (answer_) {
                return false;
            }
            continue;
        }
        if (pending_.size() == limit_) {
            tooLarge();
        }
        pending_ += c;
    }
    return true;
}

std::optional<nlohmann::json> MCPReplyReader::finish() {
    // A stream cut off without its last line end or blank line still counts what it carried.
    if (!answer_ && !pending_.empty()) {
        line(pending_);
        pending_.clear();
    }
    if (!answer_) {
        dispatch();
    }
    if (answer_) {
        return answer_;
    }
    // Unlike dispatch, this path does not compare the object's id with answerID_.
    if (mayBeJSON_.value_or(false)) {
        return parsedObject(whole_);
    }
    return std::nullopt;
}

void MCPReplyReader::line(std::string_view text) {
    if (text.empty()) {
        dispatch();
        return;
    }
    if (!text.starts_with("data:")) {
        return; // event names, ids, retry hints, comments
    }
    const std::string_view value = trimmedSpacesAndTabs(text.substr(5));
    if (!data_) {
        data_.emplace(value);
    } else {
        // The 1 is the newline that joins data lines: "data: a" and "data: b" become "a\nb". The
        // limit applies to the joined text as well as to each line.
        if (data_->size() + 1 + value.size() > limit_) {
            tooLarge();
        }
        *data_ += '\n';
        *data_ += value;
    }
}

void MCPReplyReader::dispatch() {
    if (!data_) {
        return;
    }
    ++events_;
    std::optional<nlohmann::json> object = parsedObject(*data_);
    // Cleared before the early returns below, so an unreadable or unrelated event leaves nothing
    // behind for the next one.
    data_.reset();
    if (!object) {
        return;
    }
    const auto id = object->find("id");
    if (id == object->end()) {
        return;
    }
    // A server that could not read the request answers with an error whose id is null; with one
    // request in flight per body, that error is this request's answer.
    const auto error = object->find("error");
    const bool unattributedError = id->is_null() && error != object->end() && error->is_object();
    // For answerID_ 7, the number 7 matches but the text "7" does not.
    if ((id->is_number() && *id == answerID_) || unattributedError) {
        answer_ = std::move(object);
    }
}

} // namespace tw::detail
