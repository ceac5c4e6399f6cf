// The UTF-8 bridge to ICU: text outside the basic plane survives the round trip, ill-formed bytes
// become U+FFFD, and the UText reads the caller's bytes in place.
#include "Foundation/ICUText.hpp"

#include <gtest/gtest.h>

#include <tuple>

namespace tw {
namespace {

TEST(ICUText, convertsBothWaysAndReplacesIllFormedBytes) {
    // Each text, its length in UTF-16 units, and the text it converts back to.
    const std::tuple<std::string_view, int32_t, std::string_view> cases[] = {
        {"", 0, ""},
        {"plain", 5, "plain"},
        {"\xC3\xA9\xF0\x9F\x91\x8D", 3, "\xC3\xA9\xF0\x9F\x91\x8D"}, // é and a two-unit emoji
        {std::string_view("a\0b", 3), 3, std::string_view("a\0b", 3)},
        {"x\xFFy", 3, "x\xEF\xBF\xBDy"},
    };
    for (const auto& [text, units, back] : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        const icu::UnicodeString converted = detail::unicode(text);
        EXPECT_EQ(converted.length(), units);
        EXPECT_EQ(detail::utf8(converted), back);
    }
}

TEST(ICUText, utf8TextReadsTheBytesInPlace) {
    const std::string text = "h\xC3\xA9llo";
    const detail::UTF8Text ut(text);
    ASSERT_NE(ut.get(), nullptr);
    EXPECT_EQ(utext_nativeLength(ut.get()), static_cast<int64_t>(text.size()));
    utext_setNativeIndex(ut.get(), 1);
    EXPECT_EQ(utext_next32(ut.get()), 0xE9);
    EXPECT_EQ(utext_getNativeIndex(ut.get()), 3);
}

} // namespace
} // namespace tw
