// Parsing, printing and generating identifiers.
#include "Foundation/UUID.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace tw {
namespace {

TEST(UUID, parsesOnlyTheHyphenatedFormInEitherCase) {
    const std::array<uint8_t, 16> expected{0xE6, 0x21, 0xE1, 0xF8, 0xC3, 0x6C, 0x49, 0x5A,
                                           0x93, 0xFC, 0x0C, 0x24, 0x7A, 0x3E, 0x6E, 0x5F};
    struct Case {
        const char* text;
        bool parses;
    };
    const Case cases[] = {
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F", true},
        {"e621e1f8-c36c-495a-93fc-0c247a3e6e5f", true},
        {"e621E1F8-c36C-495a-93Fc-0c247A3E6e5f", true},
        {"E621E1F8C36C495A93FC0C247A3E6E5F", false},       // no hyphens
        {"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}", false}, // braces
        {"urn:uuid:E621E1F8-C36C-495A-93FC-0C247A3E6E5F", false},
        {" E621E1F8-C36C-495A-93FC-0C247A3E6E5F", false},
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\n", false},
        {"E621E1F8C-36C-495A-93FC-0C247A3E6E5F", false},  // hyphen moved
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5G", false},  // not hex
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5", false},   // short
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5FF", false}, // long
        {"E621E1F8-C36C-495A-93FC+0C247A3E6E5F", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = UUID::fromString(c.text);
        ASSERT_EQ(parsed.has_value(), c.parses);
        if (parsed) {
            EXPECT_EQ(parsed->bytes(), expected);
            EXPECT_EQ(parsed->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
            EXPECT_EQ(parsed->lowercaseString(), "e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
        }
    }
}

TEST(UUID, newIdentifiersAreRandomVersion4) {
    std::unordered_set<UUID> seen;
    for (int i = 0; i < 64; ++i) {
        const UUID id;
        EXPECT_EQ(id.bytes()[6] >> 4, 4);
        EXPECT_EQ(id.bytes()[8] & 0xC0, 0x80);
        EXPECT_EQ(UUID::fromString(id.uuidString()), id);
        EXPECT_EQ(UUID::fromString(id.lowercaseString()), id);
        EXPECT_TRUE(seen.insert(id).second);
    }
    // Equal values hash alike, whichever text they came from.
    const auto upper = UUID::fromString("00000000-0000-4000-8000-0000000000AB");
    const auto lower = UUID::fromString("00000000-0000-4000-8000-0000000000ab");
    EXPECT_EQ(std::hash<UUID>{}(*upper), std::hash<UUID>{}(*lower));
}

} // namespace
} // namespace tw
