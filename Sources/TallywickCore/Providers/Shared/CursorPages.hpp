// Paging through a list that hands out an opaque cursor for its next page: each page must answer
// 200 with a JSON object, and reading stops at the last page, at a cursor seen before (a server that
// loops would otherwise never end the refresh) or at the page cap, which marks the rows partial.
#pragma once

#include "Foundation/JSONValue.hpp"
#include "HostAPI/HTTPRequest.hpp"
#include "HostAPI/HTTPResponse.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tw {
struct FetchContext;
}

namespace tw::detail {

struct CursorPages {
    // The rows of every page read, in the order the pages were read.
    std::vector<JSONValue> rows;
    // True when the cap stopped the reading while the list still named a next page.
    bool truncated = false;

    using Request = std::function<HTTPRequest(const std::optional<std::string>& cursor)>;
    using NextCursor = std::function<std::optional<std::string>(const JSONValue& page)>;

    // Sends `request(cursor)` (no cursor for the first page) up to `pageLimit` times. A status other
    // than 200 throws the common status mapping; the rows are the objects of each page's `rowsKey`
    // array; `next` gives the cursor a page names, an absent or empty one ending the list.
    static CursorPages read(const FetchContext& context, const std::string& provider, int pageLimit,
                            const Request& request, const std::string& rowsKey, const NextCursor& next);
};

} // namespace tw::detail
