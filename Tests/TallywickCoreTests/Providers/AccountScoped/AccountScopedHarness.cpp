// The shared status and path-text tables of the account-scoped provider tests.
#include "TallywickCoreTests/Providers/AccountScoped/AccountScopedHarness.hpp"

#include <gtest/gtest.h>

namespace tw::test {

// Runs a strategy against one unsuccessful reply at a time, after any successful replies it needs
// first, and supplies the texts used to test path encoding.
void expectStatusMapping(const UsageFetchStrategy& strategy, const std::function<ProviderFixture()>& makeFixture,
                         const std::vector<Reply>& before, const std::string& provider) {
    // The expected rows take their time from a throwaway fixture, so makeFixture has to give the
    // same now on each call.
    for (const StatusCase& row : unsuccessfulStatusRows(provider, makeFixture().context.now)) {
        SCOPED_TRACE("request " + std::to_string(before.size() + 1) + ": " + row.name);
        // A new fixture per row starts with an empty queue and a count of zero.
        ProviderFixture f = makeFixture();
        for (const Reply& reply : before) {
            f.http->enqueue(reply);
        }
        f.http->enqueue(row.reply);
        EXPECT_EQ(fetchError(strategy, f.context), row.expected);
        EXPECT_EQ(f.http->requestCount(), before.size() + 1);
    }
}

// A percent sign is itself escaped, so a%2Fb becomes a%252Fb and is not taken for a slash.
std::vector<PathText> unsafePathTexts() {
    return {
        {"a path that climbs", "acct/../x", "acct%2F..%2Fx"},
        {"a query", "a?b=1", "a%3Fb%3D1"},
        {"a fragment", "a#b", "a%23b"},
        {"an escape", "a%2Fb", "a%252Fb"},
        {"an inner blank", "a b", "a%20b"},
        {"non-ASCII letters", "caf\xC3\xA9", "caf%C3%A9"},
        {"a parameter", "a;b", "a%3Bb"},
        {"dot dot", "..", ""},
        {"dot", ".", ""},
    };
}

} // namespace tw::test
