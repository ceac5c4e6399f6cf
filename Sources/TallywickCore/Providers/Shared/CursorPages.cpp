// Cursor paging with a page cap and a guard against cursors that repeat.
#include "Providers/Shared/CursorPages.hpp"

#include "Providers/FetchContext.hpp"
#include "Providers/Shared/ObjectBody.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"

#include <set>
#include <utility>

namespace tw::detail {

// Requests one page after another, appending each page's rows and handing the cursor it names to
// the next request. A status other than 200 throws, which discards the rows gathered so far.
CursorPages CursorPages::read(const FetchContext& context, const std::string& provider, int pageLimit,
                              const Request& request, const std::string& rowsKey, const NextCursor& next) {
    CursorPages pages;
    std::set<std::string> seen;
    std::optional<std::string> cursor;
    for (int page = 1;; ++page) {
        const HTTPResponse response = context.send(request(cursor));
        if (response.statusCode != 200) {
            throw ProviderHTTP::mapStatus(provider, response, context.now);
        }
        const JSONValue body = objectBody(response, provider);
        const std::vector<JSONValue> data = body.arrayOfObjects(rowsKey).value_or(std::vector<JSONValue>{});
        pages.rows.insert(pages.rows.end(), data.begin(), data.end());
        std::optional<std::string> following = next(body);
        // insert both records the cursor and tells whether it was new. The rows of the page that
        // repeats a cursor have already been kept by then.
        if (!following || following->empty() || !seen.insert(*following).second) {
            break;
        }
        // Tested only once a new cursor is known, so a list that ends exactly on the last allowed
        // page is not marked truncated.
        if (page == pageLimit) {
            pages.truncated = true;
            break;
        }
        cursor = std::move(following);
    }
    return pages;
}

} // namespace tw::detail
