#include "Security/SecItem.hpp"

#include "SecretServiceSession.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

using test::SecretServiceSession;

std::vector<uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

class SecItemTest : public test::KeyringTest {
protected:
    static SecItem::Query own(std::string account) { return {"com.orvane.tallywick.test", std::move(account)}; }
};

TEST_F(SecItemTest, addThenUpdateReplacesTheSecretInPlaceAndKeepsTheLabel) {
    const auto query = own("replace");
    SecItem::deleteItems(query); // a repeated run starts clean
    ASSERT_EQ(SecItem::update(query, bytes("first")), errSecItemNotFound);
    ASSERT_EQ(SecItem::add(query, "Label as created", bytes("first")), errSecSuccess);
    ASSERT_EQ(SecItem::update(query, bytes("second")), errSecSuccess);

    std::optional<std::vector<uint8_t>> data;
    ASSERT_EQ(SecItem::copyMatching(query, SecItem::Return::data, &data), errSecSuccess);
    EXPECT_EQ(data, bytes("second"));
    EXPECT_EQ(SecretServiceSession::itemCount(SecItem::schemaName(), query.service, "replace"), 1u);
    EXPECT_EQ(SecretServiceSession::label(SecItem::schemaName(), query.service, "replace"), "Label as created");
}

TEST_F(SecItemTest, missingItemsAnswerNotFoundEverywhere) {
    const auto query = own("never-stored");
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

TEST_F(SecItemTest, aLockedItemIsNotReadWithoutInteraction) {
    const auto query = own("locked");
    SecItem::deleteItems(query);
    ASSERT_EQ(SecItem::add(query, "x", bytes("secret")), errSecSuccess);
    lock();

    struct Case {
        const char* name;
        bool switchOn;
        bool noAuthenticationUI;
    };
    for (const Case& c : {Case{"switch off", false, false}, Case{"query forbids prompts", true, true}}) {
        SCOPED_TRACE(c.name);
        SecItem::setUserInteractionAllowed(c.switchOn);
        auto q = query;
        q.noAuthenticationUI = c.noAuthenticationUI;
        std::optional<std::vector<uint8_t>> data;
        EXPECT_EQ(SecItem::copyMatching(q, SecItem::Return::data, &data), errSecInteractionNotAllowed);
        EXPECT_FALSE(data.has_value());
        EXPECT_EQ(SecItem::update(q, bytes("other")), errSecInteractionNotAllowed);
        // Existence needs no unlock.
        EXPECT_EQ(SecItem::copyMatching(q, SecItem::Return::attributes, nullptr), errSecSuccess);
    }
    SecItem::setUserInteractionAllowed(false);
    EXPECT_EQ(SecItem::add(own("locked-new"), "x", bytes("v")), errSecInteractionNotAllowed);
    EXPECT_TRUE(SecretServiceSession::defaultCollectionLocked());
}

TEST_F(SecItemTest, foreignQueriesMatchAnotherProgramsSchemaAndOwnQueriesDoNot) {
    SecretServiceSession::storeForeign("org.example.Other", "other-service", "someone", bytes("{\"token\":1}"));

    SecItem::Query foreign{"other-service", "someone", true};
    std::optional<std::vector<uint8_t>> data;
    EXPECT_EQ(SecItem::copyMatching(foreign, SecItem::Return::data, &data), errSecSuccess);
    EXPECT_EQ(data, bytes("{\"token\":1}"));

    foreign.account.reset(); // any account of the service
    EXPECT_EQ(SecItem::copyMatching(foreign, SecItem::Return::attributes, nullptr), errSecSuccess);

    const SecItem::Query ownSchema{"other-service", "someone", false};
    EXPECT_EQ(SecItem::copyMatching(ownSchema, SecItem::Return::data, &data), errSecItemNotFound);
}

} // namespace
} // namespace tw
