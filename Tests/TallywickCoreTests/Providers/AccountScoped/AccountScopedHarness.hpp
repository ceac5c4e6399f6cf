// What the tests of the providers that find an account, project or organisation first share: the
// unsuccessful replies checked on each of their two requests, and the outside texts that must
// never change a request path.
#pragma once

#include "Providers/UsageFetchStrategy.hpp"
#include "TallywickCoreTests/Providers/OwnBalances/OwnBalanceHarness.hpp"

#include <functional>
#include <string>
#include <vector>

namespace tw::test {

// Each unsuccessful status of unsuccessfulStatusRows, answered after the replies in `before` (none:
// on the first request; the list's success: on the second). Expects the mapped error and that no
// request follows the failing one.
void expectStatusMapping(const UsageFetchStrategy& strategy, const std::function<ProviderFixture()>& makeFixture,
                         const std::vector<Reply>& before, const std::string& provider);

struct PathText {
    std::string name;
    std::string text;
    // The text as one encoded path segment; empty when a segment cannot hold it at all.
    std::string encoded;
};

// Ids and slugs that hold path or query syntax, an escape, a blank, non-ASCII text or a dot
// segment.
std::vector<PathText> unsafePathTexts();

} // namespace tw::test
