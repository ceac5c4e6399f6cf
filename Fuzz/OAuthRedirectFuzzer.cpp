// The browser's redirect request at the end of a sign-in, read by hand. The input is the request
// target. Whatever it holds, reading never throws and a readable request holds UTF-8 values only;
// wherever the strict URL parser reads the target too, both find the same values.
//
// The same input is also a request head as the connection delivers it: read in small pieces, it
// ends where the whole text says it does (the first CR LF CR LF after the request line, blank lines
// before that line left out), and its kept request line reads as the whole head would.
#include "Foundation/Text.hpp"
#include "Foundation/URLComponents.hpp"
#include "FuzzInput.hpp"
#include "Support/MCP/OAuthRedirectRequest.hpp"

#include <optional>
#include <string>
#include <vector>

namespace {

std::optional<std::string> firstValue(const std::vector<tw::URLQueryItem>& items, std::string_view name) {
    for (const tw::URLQueryItem& item : items) {
        if (item.name == name) {
            return item.value;
        }
    }
    return std::nullopt;
}

// What the whole text of a head says, found without reading it in pieces. Inputs stay far below
// the head's own bound, which is not modelled here.
tw::detail::OAuthRedirectHead::Status wholeHeadStatus(std::string_view text, std::string_view& line) {
    using Status = tw::detail::OAuthRedirectHead::Status;
    std::size_t start = 0;
    while (text.substr(start, 2) == "\r\n") {
        start += 2;
    }
    const std::size_t lineEnd = text.find("\r\n", start);
    if (lineEnd == std::string_view::npos || lineEnd + 2 - start > tw::detail::OAuthRedirectHead::lineLimit) {
        return text.size() - start >= tw::detail::OAuthRedirectHead::lineLimit ? Status::lineTooLong : Status::more;
    }
    line = text.substr(start, lineEnd + 2 - start);
    return text.find("\r\n\r\n", lineEnd) == std::string_view::npos ? Status::more : Status::complete;
}

void checkHead(std::string_view text) {
    using namespace tw;
    if (text.size() >= detail::OAuthRedirectHead::headLimit / 2) {
        return;
    }
    detail::OAuthRedirectHead whole;
    whole.take(text);
    detail::OAuthRedirectHead pieces;
    for (std::size_t at = 0, length = 1; at < text.size(); at += length, length = length % 7 + 1) {
        pieces.take(text.substr(at, length));
    }
    std::string_view line;
    const detail::OAuthRedirectHead::Status expected = wholeHeadStatus(text, line);
    if (whole.status() != expected || pieces.status() != expected) {
        fuzz::finding("a head read in pieces ends elsewhere than its whole text says");
    }
    if (whole.requestLine() != line || pieces.requestLine() != line) {
        fuzz::finding("the kept request line is not the head's first line");
    }
    if (expected == detail::OAuthRedirectHead::Status::complete) {
        const auto fromLine = detail::readOAuthRedirectRequest(line);
        const auto fromHead = detail::readOAuthRedirectRequest(text);
        const auto same = [](const detail::OAuthRedirectRequest& a, const detail::OAuthRedirectRequest& b) {
            return a.method == b.method && a.path == b.path && a.code == b.code && a.state == b.state &&
                   a.error == b.error && a.errorDescription == b.errorDescription && a.readable == b.readable;
        };
        if (fromLine.has_value() != fromHead.has_value() || (fromLine && !same(*fromLine, *fromHead))) {
            fuzz::finding("the kept request line reads otherwise than the whole head");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace tw;
    const std::string_view target = fuzz::text(data, size);
    checkHead(target);
    const std::optional<detail::OAuthRedirectRequest> request =
        detail::readOAuthRedirectRequest("GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const bool oneWord = !target.empty() && target.find_first_of(" \r\n") == std::string_view::npos;
    if (!request) {
        if (oneWord) {
            fuzz::finding("a request line with a target was not read");
        }
        return 0;
    }
    const std::optional<std::string>* values[] = {&request->code, &request->state, &request->error,
                                                  &request->errorDescription};
    bool utf8 = true;
    for (const auto* value : values) {
        utf8 = utf8 && (!*value || Text::isValidUTF8(**value));
    }
    if (request->readable != utf8) {
        fuzz::finding("readable does not say whether every value is UTF-8");
    }
    if (!oneWord || !request->readable) {
        return 0;
    }
    const std::optional<URLComponents> strict = URLComponents::make("http://127.0.0.1" + std::string(target));
    if (!strict) {
        return 0;
    }
    const std::vector<URLQueryItem> items = strict->queryItems.value_or(std::vector<URLQueryItem>{});
    if (firstValue(items, "code") != request->code || firstValue(items, "state") != request->state ||
        firstValue(items, "error") != request->error ||
        firstValue(items, "error_description") != request->errorDescription) {
        fuzz::finding("the lenient reading differs from the strict one on a target both read");
    }
    return 0;
}
