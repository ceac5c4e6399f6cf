// The byte search that decides which lines reach the JSON parser: a missed key loses a response's
// cost, so the key must be found wherever it lies against the search's blocks, and only the key.
#include "Providers/ClaudeCode/UsageKeySearch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tw {
namespace {

constexpr std::string_view key = "\"usage\"";

// Text full of near misses: the filter's two letters at the key's distance, and the key's letters
// without its quotes.
std::string nearMisses(size_t length) {
    static constexpr std::string_view filler = "xuxxgx usage \"usag\" \"Usage\" ";
    std::string text;
    while (text.size() < length) {
        text += filler;
    }
    text.resize(length);
    return text;
}

TEST(UsageKeySearch, findsTheKeyAtEveryPlaceAndNothingElse) {
    for (const size_t length : {7, 40, 71, 72, 73, 130, 200}) {
        SCOPED_TRACE(length);
        const std::string misses = nearMisses(length);
        // Each range is searched in a buffer of exactly its size, so a read past its end is a fault
        // the address sanitizer reports.
        auto find = [](std::string_view text) -> std::ptrdiff_t {
            const std::vector<char> exact(text.begin(), text.end());
            const char* found = detail::findUsageKey(exact.data(), exact.data() + exact.size());
            return found != nullptr ? found - exact.data() : -1;
        };
        EXPECT_EQ(find(misses), -1);
        for (size_t at = 0; at + key.size() <= length; ++at) {
            SCOPED_TRACE(at);
            std::string text = misses;
            text.replace(at, key.size(), key);
            // A second key later must not be the one found.
            if (at + 2 * key.size() <= length) {
                text.replace(length - key.size(), key.size(), key);
            }
            EXPECT_EQ(find(text), static_cast<std::ptrdiff_t>(at));
            // Cut one byte short of the key's end, this copy is not found.
            EXPECT_EQ(find(std::string_view(text).substr(0, at + key.size() - 1)), -1);
        }
    }
}

} // namespace
} // namespace tw
