// Credentials blanked out of texts a server sent back: as typed, as a query value encodes them, and
// never anything else.
#include "Providers/Shared/EchoedSecrets.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

TEST(EchoedSecrets, blanksEveryFormOfEverySecretAndNothingElse) {
    struct Row {
        const char* name;
        std::string text;
        std::vector<std::string> secrets;
        std::string expected;
    };
    const Row rows[] = {
        {"as typed, twice", "k=ab+c/d then ab+c/d", {"ab+c/d"}, "k=<redacted> then <redacted>"},
        {"as a query value encodes it", "?token=ab%2Bc%2Fd&x=1", {"ab+c/d"}, "?token=<redacted>&x=1"},
        {"two secrets", "key1 and s3cret", {"key1", "s3cret"}, "<redacted> and <redacted>"},
        {"an empty secret is no secret", "nothing to hide", {""}, "nothing to hide"},
        {"a text without them", "unrelated", {"abc"}, "unrelated"},
        {"the mark itself holds no secret again", "redacted", {"redacted"}, "<<redacted>>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(detail::withoutEchoedSecrets(row.text, row.secrets), row.expected);
    }

    const std::string body = "echo: tok_1";
    const HTTPResponse response(500, {{"Retry-After", "5"}}, std::vector<uint8_t>(body.begin(), body.end()));
    const HTTPResponse blanked = detail::withoutEchoedSecrets(response, {"tok_1"});
    EXPECT_EQ(blanked.bodyText(), "echo: <redacted>");
    EXPECT_EQ(blanked.statusCode, 500);
    EXPECT_EQ(blanked.headers, response.headers);
    // A body that is not UTF-8 is quoted by no excerpt, so it becomes empty.
    const HTTPResponse invalid(500, {}, {0xff, 0xfe, 't'});
    EXPECT_TRUE(detail::withoutEchoedSecrets(invalid, {"t"}).body.empty());
}

} // namespace
} // namespace tw
