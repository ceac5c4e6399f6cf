// The host service values and errors: response readings, user texts, log levels, and the rules on
// where a request may go.
#include "HostAPI/HTTPAPIError.hpp"
#include "HostAPI/HTTPRequest.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "HostAPI/HostPolicy.hpp"
#include "HostAPI/KeychainError.hpp"
#include "HostAPI/LogLevel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

// Uses EXPECT because ASSERT cannot return from a function with a result. Text that does not parse
// records a failure and yields a placeholder, so the calling test goes on without dereferencing an
// empty optional.
URL url(std::string_view text) {
    auto parsed = URL::make(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed ? *parsed : *URL::make("https://invalid.example");
}

// Takes the bytes as they stand, with no check of their encoding, so tests can build bodies that
// are not UTF-8. A literal passed here ends at its first zero byte.
std::vector<uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(HTTPResponse, headerIgnoresCaseAndBodyTextRefusesInvalidUTF8) {
    const HTTPResponse response(429, {{"Retry-After", "30"}, {"content-type", "text/plain"}}, bytes("{\"a\":1}"));
    EXPECT_EQ(response.header("retry-after"), "30");
    EXPECT_EQ(response.header("RETRY-AFTER"), "30");
    EXPECT_EQ(response.header("Content-Type"), "text/plain");
    EXPECT_EQ(response.header("X-Missing"), std::nullopt);
    EXPECT_EQ(response.bodyText(), "{\"a\":1}");

    // 0xC3 opens a two-byte sequence that "(" cannot continue. The whole text is given up,
    // including the valid "ok " before it.
    EXPECT_EQ(HTTPResponse(200, {}, bytes("ok \xC3(")).bodyText(), "");
    // An empty body reads the same as an undecodable one, so bodyText alone cannot tell the two
    // apart.
    EXPECT_EQ(HTTPResponse(200, {}, {}).bodyText(), "");
    EXPECT_EQ(HTTPResponse(200, {}, bytes("caf\xC3\xA9")).bodyText(), "caf\xC3\xA9");
}

TEST(HTTPRequest, equalityTellsAbsentFromEmptyBody) {
    // The fourth argument is a timeout here, not a body. The longer call further down, with an
    // explicit nullopt body, must build an equal request.
    const HTTPRequest plain(url("https://api.example.com/v1"), "POST", {{"A", "1"}}, 10.0);
    HTTPRequest empty = plain;
    // Present but with no bytes, which differs from the nullopt that the plain request holds.
    empty.body = std::vector<uint8_t>{};
    EXPECT_EQ(plain.body, std::nullopt);
    EXPECT_EQ(plain.timeout, 10.0);
    EXPECT_NE(plain, empty);
    HTTPRequest slower = plain;
    slower.timeout = 10.5;
    EXPECT_NE(plain, slower);
    EXPECT_EQ(plain, HTTPRequest(url("https://api.example.com/v1"), "POST", {{"A", "1"}}, std::nullopt, 10.0));
    // Leaving out the timeout must give the shared default, not zero or an unset value.
    EXPECT_EQ(HTTPRequest(url("https://h.example")).timeout, HTTPRequest::defaultTimeout);
}

TEST(HTTPAPIError, textsAndEquality) {
    struct Case {
        HTTPAPIError error;
        std::string text;
    };
    // The time-out appears twice because naming a host changes the wording: the bare form is one
    // short sentence, the other adds the host and some advice.
    const std::vector<Case> cases{
        {HTTPAPIError::hostNotAllowed("evil.example"),
         "Blocked a request to evil.example: not on this provider's allowlist."},
        {HTTPAPIError::transport("could not connect"), "Network error: could not connect"},
        {HTTPAPIError::timedOut(), "Request timed out."},
        {HTTPAPIError::timedOut("usage.example.com"),
         "Request timed out: usage.example.com did not answer in time. Check your internet connection, or try again "
         "later."},
        {HTTPAPIError::cancelled(), "Request cancelled."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Both accessors must give the same sentence, whether the error is caught as a standard
        // exception or shown to the user.
        EXPECT_EQ(std::string(c.error.what()), c.text);
        EXPECT_EQ(c.error.localizedDescription(), c.text);
    }
    EXPECT_TRUE(HTTPAPIError::cancelled().isCancelled());
    EXPECT_FALSE(HTTPAPIError::timedOut().isCancelled());
    EXPECT_EQ(HTTPAPIError::transport("a"), HTTPAPIError::transport("a"));
    EXPECT_NE(HTTPAPIError::transport("a"), HTTPAPIError::transport("b"));
    // The same string in two different cases is still unequal: the case is compared as well as the
    // payload.
    EXPECT_NE(HTTPAPIError::transport("x"), HTTPAPIError::hostNotAllowed("x"));
    // The host a time-out names is no payload.
    EXPECT_EQ(HTTPAPIError::timedOut("a.example"), HTTPAPIError::timedOut());

    // Callers catch it as the common base and still see the case.
    try {
        throw HTTPAPIError::timedOut();
    } catch (const Error& error) {
        // Catching by reference keeps the thrown object's real type; a catch by value would slice
        // it and this cast would fail.
        const auto* typed = dynamic_cast<const HTTPAPIError*>(&error);
        // ASSERT stops the test here, because the next line dereferences the pointer.
        ASSERT_NE(typed, nullptr);
        EXPECT_TRUE(typed->isTimedOut());
    }
}

TEST(KeychainError, textsAndEquality) {
    struct Case {
        KeychainError error;
        std::string text;
    };
    using Reason = KeychainError::Reason;
    // Shared by two rows with different item names: this text does not mention the item, though
    // the name still counts in comparisons.
    const std::string ownership = "This key is in a locked keyring, so it cannot be read without your approval. "
                                  "Unlock your keyring when it asks, then refresh.";
    const std::string noKeyring = "No keyring is running, so Tallywick cannot keep keys. Start your desktop's "
                                  "keyring (GNOME Keyring or KWallet), then try again.";
    const std::string dismissed = "Your keyring stayed locked because its unlock prompt was dismissed or could not "
                                  "be shown. Unlock your keyring when it asks, then try again.";
    const std::string locked =
        "Your keyring is locked, so Tallywick could not use it. Unlock your keyring when it asks, then try again.";
    // The fallback for a status without wording of its own. The rows reach it with -25299, with 0
    // and with the smallest 32-bit integer.
    const std::string unknown = "The keyring could not complete the request. Check that your keyring is running and "
                                "unlocked, then try again.";
    // A quoted refusal keeps its own end mark: "Not allowed!" gets no extra full stop, while a
    // message without one does. A message of nothing but whitespace drops the colon and the quote
    // together. The last argument, when false, changes just the advice after the quote. The
    // smallest integer is written as a subtraction because 2147483648 does not fit an int before
    // the minus sign is applied.
    const std::vector<Case> cases{
        {KeychainError::notFound("tallywick.ab12"), "No keyring item for tallywick.ab12."},
        {KeychainError::accessDenied("tallywick.ab12"),
         "Keyring access denied for tallywick.ab12: the keyring stayed locked because its unlock prompt was "
         "dismissed or could not be shown. Unlock your keyring when it asks, then retry."},
        {KeychainError::interactionRequired("Claude Code-credentials"),
         "Claude Code-credentials needs your approval. Unlock your keyring when it asks, then refresh."},
        {KeychainError::ownershipRequired("tallywick.ab12"), ownership},
        {KeychainError::ownershipRequired("anything else"), ownership},
        // A bare status words itself where the keyring layer's numbers say what happened.
        {KeychainError::unexpectedStatus(-25291), noKeyring},
        {KeychainError::unexpectedStatus(-128), dismissed},
        {KeychainError::unexpectedStatus(-25308), locked},
        {KeychainError::unexpectedStatus(-25299), unknown},
        {KeychainError::unexpectedStatus(0), unknown},
        {KeychainError::unexpectedStatus(-2147483647 - 1), unknown},
        // The reason the keyring layer learned wins over what the number alone would say.
        {KeychainError::unexpectedStatus(-25291, Reason::noSessionBus),
         "Tallywick cannot reach the session bus, so it cannot reach your keyring. Start Tallywick from your "
         "desktop session, then try again."},
        {KeychainError::unexpectedStatus(-25291, Reason::refused, "Cannot create an item in a locked collection"),
         "The keyring refused the request: Cannot create an item in a locked collection. Check the keyring in "
         "Passwords and Keys, then try again."},
        {KeychainError::unexpectedStatus(-25291, Reason::refused, "Not allowed!"),
         "The keyring refused the request: Not allowed! Check the keyring in Passwords and Keys, then try again."},
        {KeychainError::unexpectedStatus(-25291, Reason::refused, " \n "),
         "The keyring refused the request. Check the keyring in Passwords and Keys, then try again."},
        // Without Passwords and Keys installed, the advice points at the keyring itself.
        {KeychainError::unexpectedStatus(-25291, Reason::refused, "Not allowed!", false),
         "The keyring refused the request: Not allowed! Check that your keyring is running and unlocked, then try "
         "again."},
        // Dismissed, or never shown because the desktop cannot show it: one sentence for both.
        {KeychainError::unexpectedStatus(-128, Reason::creationDismissed),
         "Tallywick could not keep the key because no keyring exists yet, and the prompt to create one was dismissed "
         "or could not be shown. Try again and choose a password for the new keyring when it asks; if no prompt "
         "appears, create a keyring with your desktop's keyring manager first."},
        {KeychainError::unexpectedStatus(-25291, Reason::timedOut),
         "The keyring did not answer. Check that your keyring is running and responding, then try again."},
        {KeychainError::encodingFailed(), "Keyring value was not valid UTF-8."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // what() returns a C string, so it is wrapped to compare the text and not the pointers.
        EXPECT_EQ(std::string(c.error.what()), c.text);
        // No text shows its status number.
        if (c.error.isUnexpectedStatus()) {
            EXPECT_EQ(c.text.find(std::to_string(c.error.status())), std::string::npos);
        }
    }
    // The number stays readable from the error even though the text hides it, so code can still
    // branch on it.
    EXPECT_EQ(KeychainError::unexpectedStatus(-25299).status(), -25299);
    EXPECT_EQ(KeychainError::unexpectedStatus(-25291, Reason::noSessionBus).reason(), Reason::noSessionBus);
    // The reason words the text; the status stays the payload that errors compare by.
    EXPECT_EQ(KeychainError::unexpectedStatus(-25291, Reason::noSessionBus), KeychainError::unexpectedStatus(-25291));
    EXPECT_EQ(KeychainError::ownershipRequired("a"), KeychainError::ownershipRequired("a"));
    EXPECT_NE(KeychainError::ownershipRequired("a"), KeychainError::ownershipRequired("b"));
    // Equal item names do not make two different cases equal.
    EXPECT_NE(KeychainError::accessDenied("a"), KeychainError::interactionRequired("a"));
    EXPECT_NE(KeychainError::unexpectedStatus(1), KeychainError::unexpectedStatus(2));
}

// The keyring's own message reaches the user only as one short, scrubbed line.
TEST(KeychainError, aRefusalQuotesTheKeyringsMessageAsOneBoundedScrubbedLine) {
    // quoted is the cleaned line expected from the helper alone; the full error text around it is
    // checked separately in the loop.
    struct Case {
        std::string name;
        std::string message;
        std::string quoted;
    };
    // The opening words, with their trailing blank, take 23 characters, which is where the 23 in
    // the expected text comes from.
    const std::string huge = "The collection is full " + std::string(10 * 1024, 'x');
    // In the first row CR, LF and ESC collapse into one blank, and so do DEL, the space and the
    // two-byte control C2 85; the printable "[31m" stays. In the last row the limit counts the
    // text before the ellipsis: 23 characters plus limit - 23 fillers, then the mark on top.
    const std::vector<Case> cases{
        {"controls and line breaks become single blanks", "Denied\r\n\x1b[31mby\tpolicy\x7f \xc2\x85now",
         "Denied [31mby policy now"},
        {"a credential in the message is redacted", "request with key sk-live-1234567890abcdef refused",
         "request with key <redacted> refused"},
        {"text that is not UTF-8 is not quoted", "broken \xff\xfe text", ""},
        {"10 KiB are cut to the limit", huge,
         std::string("The collection is full ") + std::string(KeychainError::serviceMessageLimit - 23, 'x') + "…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Tests the cleaning by itself, so a wrong line is told apart from wrong wording around
        // it.
        EXPECT_EQ(detail::keyringMessageLine(c.message, KeychainError::serviceMessageLimit), c.quoted);
        const std::string text =
            KeychainError::unexpectedStatus(-25291, KeychainError::Reason::refused, c.message).what();
        // Stops before the colon, because the row whose message is not UTF-8 has no quote and goes
        // straight to a full stop.
        EXPECT_TRUE(text.starts_with("The keyring refused the request")) << text;
        // The leading blank is part of the check: the advice must stay a separate sentence
        // whatever the message ended with.
        EXPECT_TRUE(text.ends_with(" Check the keyring in Passwords and Keys, then try again.")) << text;
        // Counts bytes, not characters, and bounds the whole text, so the 10 KiB message cannot
        // push the advice out of reach.
        EXPECT_LT(text.size(), 400u);
        for (const char ch : text) {
            // Without the cast, a platform with signed char would see the bytes of the ellipsis as
            // negative and count them as controls.
            EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << text;
        }
    }
}

TEST(LogLevel, rawValuesLabelsAndOrder) {
    // An absent level marks a raw value that must be refused; the label of such a row is not
    // compared.
    struct Case {
        int64_t raw;
        std::optional<LogLevel> level;
        std::string_view label;
    };
    // The warning level is labelled "warn", shorter than its name. 4 and -1 lie just outside the
    // valid range on either side and must give no level instead of the nearest one.
    const std::vector<Case> cases{
        {0, LogLevel::debug, "debug"}, {1, LogLevel::info, "info"}, {2, LogLevel::warning, "warn"},
        {3, LogLevel::error, "error"}, {4, std::nullopt, ""},       {-1, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(logLevelFromRaw(c.raw), c.level);
        // Guards the dereferences. For valid values it also checks the way back: raw to level to
        // the same raw number.
        if (c.level) {
            EXPECT_EQ(label(*c.level), c.label);
            EXPECT_EQ(rawValue(*c.level), c.raw);
        }
    }
    // Levels compare by severity, so a minimum level can be applied with a plain less-than.
    EXPECT_LT(LogLevel::debug, LogLevel::info);
    EXPECT_LT(LogLevel::warning, LogLevel::error);
}

TEST(HostPolicy, allowListAdmitsAnEntryAndItsSubdomainsOnly) {
    struct Case {
        std::string host;
        std::vector<std::string> entries;
        bool allowed;
    };
    // A subdomain must meet the entry at a dot. "evilapi.openai.com" ends in the entry's letters
    // but has no dot before them, so it fails; "eu.api.openai.com" has one and passes. The parent
    // domain is not covered, nor is a host that merely begins with the entry. An empty list admits
    // nothing, and a match on a later entry is enough.
    const std::vector<Case> cases{
        {"api.openai.com", {"api.openai.com"}, true},
        {"eu.api.openai.com", {"api.openai.com"}, true},
        {"evilapi.openai.com", {"api.openai.com"}, false},
        {"openai.com", {"api.openai.com"}, false},
        {"api.openai.com.evil.example", {"api.openai.com"}, false},
        {"api.openai.com", {}, false},
        {"b.example", {"a.example", "b.example"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(detail::HostPolicy::isAllowed(c.host, c.entries), c.allowed);
    }
    // Entries are lowered and blank ones dropped, with the order of the rest kept.
    EXPECT_EQ(detail::HostPolicy::normalized({"API.Example.COM", "", "b.example"}),
              (std::vector<std::string>{"api.example.com", "b.example"}));
}

TEST(HostPolicy, refusalChecksHostThenScheme) {
    struct Case {
        std::string url;
        std::vector<std::string> allowed;
        std::optional<std::string> payload; // absent: may be sent
    };
    // Letter case is ignored on both sides, but the payload keeps the URL's own spelling, as
    // "Evil.example" and "HTTP" show. Plain http passes for a loopback host, yet that host must
    // still be listed, and [::1] matches an entry without brackets. The scheme rows use listed
    // hosts, since an unlisted one would be refused first. A URL with no host is named by its text
    // up to the query or fragment, so api_key=secret stays out of the error message.
    const std::vector<Case> cases{
        {"https://api.example.com/v1?key=1", {"api.example.com"}, std::nullopt},
        {"https://API.Example.com/v1", {"api.example.com"}, std::nullopt},
        {"https://api.example.com/v1", {"API.EXAMPLE.COM"}, std::nullopt},
        {"https://Evil.example/v1", {"api.example.com"}, "Evil.example"},
        {"https://api.example.com/", {}, "api.example.com"},
        {"https://api.example.com/", {""}, "api.example.com"},
        {"http://127.0.0.1:8080/cb", {"127.0.0.1"}, std::nullopt},
        {"http://localhost/cb", {"localhost"}, std::nullopt},
        {"http://[::1]:9000/cb", {"::1"}, std::nullopt},
        {"HTTP://api.example.com/", {"api.example.com"}, "HTTP is not https, and api.example.com is not loopback"},
        {"ftp://localhost/file", {"localhost"}, "ftp is not https, and localhost is not loopback"},
        {"//api.example.com/v1", {"api.example.com"}, "no scheme is not https, and api.example.com is not loopback"},
        {"mailto:someone?subject=token#x", {"api.example.com"}, "mailto:someone"},
        {"/relative/path?api_key=secret", {"api.example.com"}, "/relative/path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto refusal = detail::HostPolicy::refusal(url(c.url), c.allowed);
        // Ends the row early: with no payload there is no refusal to dereference below.
        if (!c.payload) {
            EXPECT_EQ(refusal, std::nullopt);
            continue;
        }
        ASSERT_TRUE(refusal.has_value());
        // Scheme refusals use the same error case as host refusals; just the payload says which
        // rule applied.
        EXPECT_EQ(*refusal, HTTPAPIError::hostNotAllowed(*c.payload));
    }
}

} // namespace
} // namespace tw
