// The browser's redirect request at the end of a sign-in, read by hand. The input is the request
// target. Whatever it holds, reading never throws and a readable request holds UTF-8 values only;
// wherever the strict URL parser reads the target too, both find the same values.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace tw;
    const std::string_view target = fuzz::text(data, size);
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
