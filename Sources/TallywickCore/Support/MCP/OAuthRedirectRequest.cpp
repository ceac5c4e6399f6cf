// Reading the browser's redirect request by hand.
#include "Support/MCP/OAuthRedirectRequest.hpp"

#include "Foundation/Text.hpp"
#include "Foundation/URL.hpp"

#include <algorithm>
#include <vector>

namespace tw::detail {

namespace {

// The pieces of `text` between `separator`s, empty ones left out.
std::vector<std::string_view> pieces(std::string_view text, std::string_view separator, std::size_t most) {
    std::vector<std::string_view> found;
    // Runs of separators yield nothing, so with a limit of 1 the text "\r\n\r\nGET /cb
    // HTTP/1.1\r\n" gives just the request line. A last piece without a separator runs to the end
    // of the text, after which start lies past the end and the loop stops.
    for (std::size_t start = 0; start < text.size() && found.size() < most;) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) {
            found.push_back(text.substr(start, end - start));
        }
        start = end + separator.size();
    }
    return found;
}

} // namespace

std::string lenientlyPercentDecoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            // A "%" in the last two places gets a shorter slice. Unless exactly one byte comes
            // back, the "%" is kept and the scan goes on with the character right after it.
            if (const std::optional<std::string> byte = percentDecoded(text.substr(i, 3)); byte && byte->size() == 1) {
                decoded += *byte;
                // With the loop's own step this passes the whole escape, so nothing is decoded
                // twice: "%2541" becomes "%41", not "A".
                i += 2;
                continue;
            }
        }
        decoded += text[i];
    }
    return decoded;
}

OAuthRedirectHead::Status OAuthRedirectHead::take(std::string_view bytes) {
    static constexpr std::string_view blankLine = "\r\n\r\n";
    for (const char c : bytes) {
        if (status_ != Status::more) {
            break;
        }
        // Blank lines before the request line count here too, so an endless run of them still ends
        // at headLimit.
        ++received_;
        if (!lineComplete_) {
            line_ += c;
            if (line_ == "\r\n") {
                line_.clear(); // blank lines before the request line are allowed and mean nothing
            } else if (line_.ends_with("\r\n")) {
                lineComplete_ = true;
                // The request line's CR LF is already half of the blank line: after "GET /
                // HTTP/1.1\r\n" one more CR LF completes the head.
                matched_ = 2;
            } else if (line_.size() >= lineLimit) {
                status_ = Status::lineTooLong;
            }
        } else if (c == blankLine[static_cast<std::size_t>(matched_)]) {
            ++matched_;
            if (matched_ == static_cast<int>(blankLine.size())) {
                status_ = Status::complete;
            }
        } else {
            // Only a carriage return can begin the blank line anew.
            matched_ = c == '\r' ? 1 : 0;
        }
        // A blank line whose last byte is byte number headLimit has already set complete and wins.
        // Stopping at the limit also keeps received_ from exceeding it, so room() cannot wrap
        // below zero.
        if (status_ == Status::more && received_ >= headLimit) {
            status_ = Status::tooLarge;
        }
    }
    return status_;
}

std::optional<OAuthRedirectRequest> readOAuthRedirectRequest(std::string_view head) {
    const std::vector<std::string_view> lines = pieces(head, "\r\n", 1);
    if (lines.empty()) {
        return std::nullopt;
    }
    // Method and target; the protocol version after them is not examined.
    const std::vector<std::string_view> words = pieces(lines.front(), " ", 2);
    if (words.size() < 2) {
        return std::nullopt;
    }
    std::string_view target = words[1];
    // The fragment goes first, so a "?" inside it does not start a query. Without a "#", find
    // gives npos and substr keeps the whole target.
    target = target.substr(0, target.find('#'));
    const std::size_t question = target.find('?');

    OAuthRedirectRequest request;
    request.method = std::string(words[0]);
    request.path = lenientlyPercentDecoded(target.substr(0, question));
    if (question == std::string_view::npos) {
        return request;
    }
    const std::string_view query = target.substr(question + 1);
    struct Wanted {
        std::string_view name;
        std::optional<std::string>* value;
        bool seen = false;
    } wanted[] = {
        {"code", &request.code},
        {"state", &request.state},
        {"error", &request.error},
        {"error_description", &request.errorDescription},
    };
    // Each pass moves start beyond the "&" it found; the last item sets it to size + 1, which ends
    // the loop. An empty item, as after a trailing "&", has an empty name and matches nothing.
    for (std::size_t start = 0; start <= query.size();) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string_view item = query.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = item.find('=');
        // Decoding comes after the split, so an escaped separator stays inside its value:
        // "state=a%26b" gives "a&b".
        const std::string name = lenientlyPercentDecoded(item.substr(0, equals));
        for (Wanted& key : wanted) {
            // The first item of a name counts, also when it has no value.
            if (key.seen || name != key.name) {
                continue;
            }
            // Set even without a "=", so "code&code=x" leaves code absent.
            key.seen = true;
            if (equals != std::string_view::npos) {
                *key.value = lenientlyPercentDecoded(item.substr(equals + 1));
                request.readable = request.readable && Text::isValidUTF8(**key.value);
            }
        }
    }
    return request;
}

} // namespace tw::detail
