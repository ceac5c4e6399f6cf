// The keychain item layer over libsecret, against a private Secret Service.
#include "Security/SecItem.hpp"

#include "SecretServiceSession.hpp"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tw {
namespace {

using test::SecretServiceSession;

// Exercises add, update, read and delete of keychain items against the keyring that the fixture
// starts, and checks both the status codes and what is really stored. Results are read back
// through the same layer or, for labels and duplicates, through SecretServiceSession, which asks
// the service directly. The keyring is shared by the tests of a process, so each test uses its own
// account name, and some delete leftovers first. Locking affects the whole default collection and
// is undone by the fixture after the test.
std::vector<uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

class SecItemTest : public test::KeyringTest {
protected:
    // Sets only service and account; the other query fields keep their defaults, and tests that
    // need them changed do so on a copy.
    static SecItem::Query own(std::string account) { return {"com.orvane.tallywick.test", std::move(account)}; }
};

TEST_F(SecItemTest, addThenUpdateReplacesTheSecretInPlaceAndKeepsTheLabel) {
    const auto query = own("replace");
    SecItem::deleteItems(query); // a repeated run starts clean
    // An update must not create a missing item. If it did, the label given to the add below would
    // not be the one the item was created with.
    ASSERT_EQ(SecItem::update(query, bytes("first")), errSecItemNotFound);
    ASSERT_EQ(SecItem::add(query, "Label as created", bytes("first")), errSecSuccess);
    ASSERT_EQ(SecItem::update(query, bytes("second")), errSecSuccess);

    std::optional<std::vector<uint8_t>> data;
    ASSERT_EQ(SecItem::copyMatching(query, SecItem::Return::data, &data), errSecSuccess);
    EXPECT_EQ(data, bytes("second"));
    // A count of one shows that the update replaced the secret; an extra item with the same
    // attributes would make it two.
    EXPECT_EQ(SecretServiceSession::itemCount(SecItem::schemaName(), query.service, "replace"), 1u);
    EXPECT_EQ(SecretServiceSession::label(SecItem::schemaName(), query.service, "replace"), "Label as created");
}

TEST_F(SecItemTest, missingItemsAnswerNotFoundEverywhere) {
    const auto query = own("never-stored");
    // Filled beforehand so the test can tell that a failed read clears the output instead of
    // leaving the old value.
    std::optional<std::vector<uint8_t>> data = bytes("stale");
    EXPECT_EQ(SecItem::copyMatching(query, SecItem::Return::data, &data), errSecItemNotFound);
    EXPECT_FALSE(data.has_value());
    EXPECT_EQ(SecItem::copyMatching(query, SecItem::Return::attributes, nullptr), errSecItemNotFound);
    EXPECT_EQ(SecItem::deleteItems(query), errSecItemNotFound);
}

TEST_F(SecItemTest, deleteRemovesTheItem) {
    const auto query = own("delete-me");
    ASSERT_EQ(SecItem::add(query, "x", bytes("v")), errSecSuccess);
    EXPECT_EQ(SecItem::deleteItems(query), errSecSuccess);
    EXPECT_EQ(SecItem::copyMatching(query, SecItem::Return::data, nullptr), errSecItemNotFound);
}

// Another thread (or program) may delete an item between a call's search and its use of the item.
// The item is then simply missing: reads and updates answer not found (so a write creates it anew),
// and a delete has nothing left to do. None of them may report the service as unavailable.
TEST_F(SecItemTest, anItemDeletedDuringACallCountsAsMissing) {
    const auto query = own("contended");
    SecItem::deleteItems(query);
    std::mutex mutex;
    std::map<OSStatus, int> unexpected;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                std::optional<std::vector<uint8_t>> data;
                OSStatus status = errSecSuccess;
                // The offset by thread makes different calls overlap: at i = 0 the four threads
                // add, read, update and delete. Over 20 rounds each thread makes each call five
                // times.
                switch ((i + t) % 4) {
                case 0:
                    status = SecItem::add(query, "x", bytes("v"));
                    break;
                case 1:
                    status = SecItem::copyMatching(query, SecItem::Return::data, &data);
                    break;
                case 2:
                    status = SecItem::update(query, bytes("w"));
                    break;
                case 3:
                    status = SecItem::deleteItems(query);
                    break;
                }
                if (status != errSecSuccess && status != errSecItemNotFound) {
                    // The map is shared by the four threads, so counting needs the lock; it is
                    // read only after all have been joined.
                    const std::lock_guard lock(mutex);
                    ++unexpected[status];
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // The streamed text is evaluated only when the expectation fails, so begin() is not
    // dereferenced on an empty map.
    EXPECT_TRUE(unexpected.empty()) << "first unexpected status " << unexpected.begin()->first << " ("
                                    << unexpected.begin()->second << " times)";
    // The status is ignored, since the interleaving decides whether an item is left.
    SecItem::deleteItems(query);
}

TEST_F(SecItemTest, aLockedItemIsNotReadWithoutInteraction) {
    const auto query = own("locked");
    SecItem::deleteItems(query);
    ASSERT_EQ(SecItem::add(query, "x", bytes("secret")), errSecSuccess);
    // Must follow the add, which needs an open collection. The fixture unlocks again in TearDown,
    // even when an assertion below ends the test early.
    lock();

    auto q = query;
    q.noAuthenticationUI = true;
    std::optional<std::vector<uint8_t>> data;
    EXPECT_EQ(SecItem::copyMatching(q, SecItem::Return::data, &data), errSecInteractionNotAllowed);
    EXPECT_FALSE(data.has_value());
    EXPECT_EQ(SecItem::update(q, bytes("other")), errSecInteractionNotAllowed);
    // Existence needs no unlock.
    EXPECT_EQ(SecItem::copyMatching(q, SecItem::Return::attributes, nullptr), errSecSuccess);
    // An account not stored before, so the refusal concerns creating an item in a locked
    // collection and not replacing one.
    auto fresh = own("locked-new");
    fresh.noAuthenticationUI = true;
    EXPECT_EQ(SecItem::add(fresh, "x", bytes("v")), errSecInteractionNotAllowed);
    // Still locked at the end, so none of the calls above got its answer by unlocking the
    // collection.
    EXPECT_TRUE(SecretServiceSession::defaultCollectionLocked());
}

TEST_F(SecItemTest, foreignQueriesMatchAnotherProgramsSchemaAndOwnQueriesDoNot) {
    SecretServiceSession::storeForeign("org.example.Other", "other-service", "someone", bytes("{\"token\":1}"));

    // The third field marks the query as foreign, which lets it match an item stored under another
    // schema name.
    SecItem::Query foreign{"other-service", "someone", true};
    std::optional<std::vector<uint8_t>> data;
    EXPECT_EQ(SecItem::copyMatching(foreign, SecItem::Return::data, &data), errSecSuccess);
    EXPECT_EQ(data, bytes("{\"token\":1}"));

    foreign.account.reset(); // any account of the service
    EXPECT_EQ(SecItem::copyMatching(foreign, SecItem::Return::attributes, nullptr), errSecSuccess);

    // Same service and account as the stored item; only the foreign flag differs, so not found
    // must come from the schema.
    const SecItem::Query ownSchema{"other-service", "someone", false};
    EXPECT_EQ(SecItem::copyMatching(ownSchema, SecItem::Return::data, &data), errSecItemNotFound);
}

} // namespace
} // namespace tw
