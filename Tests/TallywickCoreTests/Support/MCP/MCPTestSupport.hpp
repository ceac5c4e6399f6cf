// Helpers the OAuth and MCP tests share: URLs from literals, JSON bodies of recorded requests, and
// a check that a call throws one particular typed error.
#pragma once

#include "Foundation/URL.hpp"
#include "Support/ScriptedHTTP.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace tw::test {

inline URL url(std::string_view text) {
    std::optional<URL> parsed = URL::make(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(*URL::make("https://invalid.invalid/"));
}

inline nlohmann::json jsonBody(const RecordedRequest& request) {
    return nlohmann::json::parse(request.bodyText(), nullptr, false);
}

// Runs `call` and checks that it throws an E equal to `expected`.
template <class E> void expectThrows(const std::function<void()>& call, const E& expected) {
    try {
        call();
        ADD_FAILURE() << "no error; expected: " << expected.what();
    } catch (const E& error) {
        EXPECT_EQ(error, expected) << "got: " << error.what() << "\nexpected: " << expected.what();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "another error: " << error.what() << "\nexpected: " << expected.what();
    }
}

} // namespace tw::test
