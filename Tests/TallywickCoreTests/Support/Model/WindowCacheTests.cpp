// The five-minute cache of snapshots per account and spend window.
#include "Support/Model/WindowCache.hpp"

#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;

// Drives a WindowCache through store, lookup and forget with fixed accounts and a fixed clock, so
// an entry's age is simply the lookup time less the snapshot's fetchedAt. Every test builds its
// own cache, because a lookup also removes stale entries and would otherwise change what the next
// one finds. Together the tests settle when an entry expires, which keys are equal and which of
// two stores wins.
const UUID first = *UUID::fromString("00000000-0000-4000-8000-000000000001");
const UUID second = *UUID::fromString("00000000-0000-4000-8000-000000000002");
const Date now = dateAt("2026-03-01T12:00:00Z");

// The used figure doubles as a marker: where a test stores several snapshots, it tells which one a
// lookup returned.
UsageSnapshot fetched(const UUID& account, Date at, double used = 1) {
    UsageSnapshot snapshot;
    snapshot.accountID = account;
    snapshot.providerID = ProviderID::openrouter;
    snapshot.used = used;
    snapshot.fetchedAt = at;
    return snapshot;
}

TEST(WindowCache, anEntryIsFreshForLessThanFiveMinutes) {
    // The limit is exclusive: 299.999 seconds is a hit, 300 a miss. At -3600 the snapshot is dated
    // an hour after the lookup, and a negative age counts as fresh.
    const std::vector<std::pair<double, bool>> cases{{0, true},    {299, true},  {299.999, true},
                                                     {300, false}, {301, false}, {-3600, true} /* fetched "later" */};
    for (const auto& [age, found] : cases) {
        SCOPED_TRACE(age);
        WindowCache cache;
        const UsageSnapshot snapshot = fetched(first, now.addingTimeInterval(-age));
        cache.store(snapshot, first, SpendWindow::week());
        EXPECT_EQ(cache.lookup(first, SpendWindow::week(), now), found ? std::optional(snapshot) : std::nullopt);
        // A stale entry is gone for good, even for a later lookup with an earlier time.
        EXPECT_EQ(cache.lookup(first, SpendWindow::week(), now.addingTimeInterval(-age)).has_value(), found);
    }
}

TEST(WindowCache, aLookupPrunesStaleEntriesOfEveryAccountAndWindow) {
    WindowCache cache;
    cache.store(fetched(second, now.addingTimeInterval(-400)), second, SpendWindow::week());
    cache.store(fetched(second, now.addingTimeInterval(-400)), second, SpendWindow::month());
    cache.store(fetched(first, now), first, SpendWindow::week());

    // This hit must also sweep out both entries of the other account, which are 400 seconds old.
    // At the earlier time below they would be only 50 seconds old, so a miss there proves removal.
    EXPECT_TRUE(cache.lookup(first, SpendWindow::week(), now));
    // Looked up at a time when they would have been fresh: already removed by the first lookup.
    const Date earlier = now.addingTimeInterval(-350);
    EXPECT_FALSE(cache.lookup(second, SpendWindow::week(), earlier));
    EXPECT_FALSE(cache.lookup(second, SpendWindow::month(), earlier));
}

TEST(WindowCache, keysAreAccountAndWindow) {
    WindowCache cache;
    const Date a = dateAt("2026-02-01T00:00:00Z");
    const Date b = dateAt("2026-02-10T00:00:00Z");
    // Windows of equal length are one key: what is stored under rolling(7) is read back as week(),
    // and month() as rolling(30).
    cache.store(fetched(first, now, 7), first, SpendWindow::rolling(7));
    cache.store(fetched(first, now, 30), first, SpendWindow::month());
    cache.store(fetched(first, now, 99), first, SpendWindow::fixed(a, b));
    cache.store(fetched(second, now, 2), second, SpendWindow::month());

    EXPECT_EQ(cache.lookup(first, SpendWindow::week(), now)->used, 7);
    EXPECT_EQ(cache.lookup(first, SpendWindow::rolling(30), now)->used, 30);
    EXPECT_EQ(cache.lookup(first, SpendWindow::fixed(a, b), now)->used, 99);
    // Fixed windows match only with exactly the same dates, not merely the same days.
    EXPECT_FALSE(cache.lookup(first, SpendWindow::fixed(a, b.addingTimeInterval(1)), now));
    EXPECT_FALSE(cache.lookup(first, SpendWindow::rolling(14), now));

    cache.forget(first);
    EXPECT_FALSE(cache.lookup(first, SpendWindow::week(), now));
    EXPECT_FALSE(cache.lookup(first, SpendWindow::month(), now));
    EXPECT_EQ(cache.lookup(second, SpendWindow::month(), now)->used, 2);
}

TEST(WindowCache, storingAgainReplacesEvenWithAnOlderSnapshot) {
    WindowCache cache;
    cache.store(fetched(first, now, 1), first, SpendWindow::week());
    // The last store wins, not the newest fetchedAt: this snapshot is 60 seconds older, yet its 2
    // replaces the 1.
    cache.store(fetched(first, now.addingTimeInterval(-60), 2), first, SpendWindow::week());
    EXPECT_EQ(cache.lookup(first, SpendWindow::week(), now)->used, 2);
}

} // namespace
} // namespace tw
