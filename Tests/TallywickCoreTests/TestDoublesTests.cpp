// The substitute services every other test relies on: they must answer as the real ones do.
#include "Concurrency/Task.hpp"
#include "Support/CapturingLogger.hpp"
#include "Support/InMemoryKeychain.hpp"
#include "Support/ScriptedHTTP.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tw::test {
namespace {

using Op = KeychainOperation;

// The result of URL::make is dereferenced without a check, so pass only text that parses as a URL.
HTTPRequest get(std::string_view text) {
    return HTTPRequest(*URL::make(text));
}

// What a keychain call produced: a value, nothing, or an error.
struct Outcome {
    std::optional<std::string> value;
    // Both members empty means the call returned normally with nothing, which is how a missing
    // item shows up.
    std::optional<KeychainError> error;
};

// Turns a throwing call into a comparable value. Only KeychainError is caught, so an exception of
// another type leaves the helper and fails the test. Calls that return nothing are wrapped in a
// lambda that returns an empty optional to fit the signature.
Outcome outcome(const std::function<std::optional<std::string>()>& call) {
    try {
        return {call(), std::nullopt};
    } catch (const KeychainError& error) {
        return {std::nullopt, error};
    }
}

TEST(InMemoryKeychain, readMapsStatusesLikeTheRealStore) {
    struct Case {
        const char* name;
        std::optional<int32_t> status; // absent: the item's own state decides
        bool allowInteraction;
        std::optional<std::string> value;
        std::optional<KeychainError> error;
    };
    // The same status can map to different errors: authFailed gives ownershipRequired on a silent
    // read but accessDenied once interaction was allowed. A status without a mapping of its own
    // comes back as unexpectedStatus with its number, here -25291.
    const std::vector<Case> cases{
        {"stored", std::nullopt, false, "s3cret", std::nullopt},
        {"not found", InMemoryKeychain::itemNotFound, false, std::nullopt, std::nullopt},
        {"needs approval", InMemoryKeychain::interactionNotAllowed, false, std::nullopt,
         KeychainError::ownershipRequired("ref")},
        {"auth failed silently", InMemoryKeychain::authFailed, false, std::nullopt,
         KeychainError::ownershipRequired("ref")},
        {"auth failed with prompt", InMemoryKeychain::authFailed, true, std::nullopt,
         KeychainError::accessDenied("ref")},
        {"user cancelled", InMemoryKeychain::userCanceled, true, std::nullopt, KeychainError::accessDenied("ref")},
        {"service missing", InMemoryKeychain::notAvailable, false, std::nullopt,
         KeychainError::unexpectedStatus(-25291)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh keychain for each row keeps a scripted status from reaching the next one.
        InMemoryKeychain keychain;
        // The secret is stored for the failing rows too, which shows that a scripted status wins
        // over the item: "not found" yields nothing although "ref" holds a value.
        keychain.store("ref", "s3cret");
        if (c.status) {
            keychain.answer(Op::read, "ref", *c.status);
        }
        const auto result = outcome([&] { return keychain.read("ref", c.allowInteraction); });
        EXPECT_EQ(result.value, c.value);
        EXPECT_EQ(result.error, c.error);
    }
}

TEST(InMemoryKeychain, approvalOnlyWithInteractionAndCountedAnswers) {
    InMemoryKeychain keychain;
    keychain.store("ref", "v").requireApproval("ref");
    EXPECT_EQ(outcome([&] { return keychain.read("ref", false); }).error, KeychainError::ownershipRequired("ref"));
    EXPECT_EQ(keychain.read("ref", true), "v");
    // Refused calls are logged as well as successful ones, in order and with their interaction
    // flag. Comparing here, before the deletes, keeps the expected list to the two reads.
    EXPECT_EQ(keychain.calls(), (std::vector<KeychainCall>{{Op::read, "ref", false}, {Op::read, "ref", true}}));

    // The last argument limits the scripted status to one call, so the second delete below reaches
    // the item itself.
    keychain.answer(Op::delete_, "ref", -34, 1);
    EXPECT_EQ(outcome([&] {
                  keychain.delete_("ref");
                  return std::optional<std::string>();
              }).error,
              KeychainError::unexpectedStatus(-34));
    keychain.delete_("ref"); // the scripted failure was used up
    EXPECT_EQ(keychain.stored("ref"), std::nullopt);
    keychain.delete_("never-written"); // a missing item is no error
}

TEST(InMemoryKeychain, writeReissueAndForeignReads) {
    InMemoryKeychain keychain;
    // The byte 0xFF cannot occur in valid UTF-8, and a secret containing it is refused.
    EXPECT_THROW(keychain.write("ref", "bad \xFF"), KeychainError);
    keychain.write("ref", "one");
    // A second write replaces the value instead of failing as a duplicate.
    keychain.write("ref", "two");
    EXPECT_EQ(keychain.stored("ref"), "two");
    // Write shares the read mapping from userCanceled to accessDenied. The refused "three" is not
    // stored, as the later check for "two" confirms.
    keychain.answer(Op::write, "ref", InMemoryKeychain::userCanceled, 1);
    EXPECT_EQ(outcome([&] {
                  keychain.write("ref", "three");
                  return std::optional<std::string>();
              }).error,
              KeychainError::accessDenied("ref"));

    // The result tells whether there was an item to reissue; a missing one gives false, not an
    // error.
    EXPECT_FALSE(keychain.reissue("missing"));
    EXPECT_TRUE(keychain.reissue("ref"));
    // A write that fails after the delete leaves the secret in place.
    keychain.answer(Op::write, "ref", -61, 1);
    // Reissue stores the secret again through a write, which is why a status scripted for
    // Op::write makes it throw.
    EXPECT_THROW(keychain.reissue("ref"), KeychainError);
    EXPECT_EQ(keychain.stored("ref"), "two");

    keychain.storeForeign("Other-credentials", std::nullopt, {'{', '}'});
    // A silent read of a foreign item throws interactionRequired, where an own item awaiting
    // approval throws ownershipRequired.
    EXPECT_EQ(outcome([&] {
                  keychain.readForeign("Other-credentials", std::nullopt, false);
                  return std::optional<std::string>();
              }).error,
              KeychainError::interactionRequired("Other-credentials"));
    EXPECT_EQ(keychain.readForeign("Other-credentials", std::nullopt, true), (std::vector<uint8_t>{'{', '}'}));
    EXPECT_EQ(keychain.readForeign("Nobody", std::nullopt, false), std::nullopt);
    // Without a count the status is not limited to one call, and it overrides the stored bytes
    // even though interaction is allowed.
    keychain.answer(Op::readForeign, "Other-credentials", InMemoryKeychain::noAccessForItem);
    EXPECT_THROW(keychain.readForeign("Other-credentials", std::nullopt, true), KeychainError);
}

TEST(ScriptedHTTP, repliesByRouteThenInOrderAndRecordsEverything) {
    ScriptedHTTP http;
    // Two replies go into the general queue, one is tied to the balance route and one stands for
    // the status route. A matching route is tried before the queue, so the 500 stays queued until
    // a request finds no route reply left.
    http.enqueue(Reply::status(500, "boom"))
        .enqueue(Reply::error(HTTPAPIError::timedOut()))
        .enqueueFor("https://api.example.com/v1/balance", Reply::json(R"({"balance":1})"))
        .always("https://api.example.com/v1/status", Reply::status(204));
    const std::vector<std::string> allowed{"api.example.com"};

    HTTPRequest post(*URL::make("https://api.example.com/v1/balance?x=1"), "POST", {{"Authorization", "Bearer t"}},
                     std::vector<uint8_t>{'h', 'i'}, 12.0);
    // The route matches although the request adds ?x=1, and this uses up its single reply.
    EXPECT_EQ(http.send(post, allowed).bodyText(), R"({"balance":1})");
    EXPECT_EQ(http.send(get("https://api.example.com/v1/status"), allowed).statusCode, 204);
    EXPECT_EQ(http.send(get("https://api.example.com/v1/status"), allowed).statusCode, 204);
    // The balance route has nothing left, so this request takes the queue's first entry, the 500.
    // The next request gets the timeout.
    EXPECT_EQ(http.send(get("https://api.example.com/v1/balance"), allowed).statusCode, 500);
    EXPECT_THROW(http.send(get("https://api.example.com/other"), allowed), HTTPAPIError);
    // The standing status reply does not count as unused.
    EXPECT_EQ(http.unusedReplies(), 0u);

    const auto requests = http.requests();
    // The request that ended in a timeout is recorded too, which makes five.
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].method(), "POST");
    EXPECT_EQ(requests[0].url(), "https://api.example.com/v1/balance?x=1");
    // Header lookup ignores case: the request was built with "Authorization".
    EXPECT_EQ(requests[0].header("authorization"), "Bearer t");
    EXPECT_EQ(requests[0].bodyText(), "hi");
    EXPECT_EQ(requests[0].request.timeout, 12.0);
    EXPECT_EQ(requests[0].allowedHosts, allowed);

    // With the queue empty, send both throws and records a test failure. The outer macro expects
    // exactly one failure containing this text, so the inner EXPECT_THROW has to hold or it would
    // add a second.
    EXPECT_NONFATAL_FAILURE(EXPECT_THROW(http.send(get("https://api.example.com/late"), allowed), HTTPAPIError),
                            "no scripted reply");
}

TEST(ScriptedHTTP, refusesWhatTheRealClientRefuses) {
    ScriptedHTTP http;
    // A standing reply is available throughout, so the refusals below come from the checks and not
    // from a lack of answers.
    http.always("", Reply::status(200));
    try {
        http.send(get("https://evil.example/steal"), {"api.example.com"});
        ADD_FAILURE() << "sent to a host off the list";
    } catch (const HTTPAPIError& error) {
        EXPECT_EQ(error, HTTPAPIError::hostNotAllowed("evil.example"));
    }
    // The host is on the list here; the plain http scheme is what gets refused. The refused
    // request is still recorded, with its flag set.
    EXPECT_THROW(http.send(get("http://api.example.com/"), {"api.example.com"}), HTTPAPIError);
    EXPECT_TRUE(http.lastRequest().refused);

    // With the policy off, both the http scheme and an empty host list are accepted.
    http.enforceHostPolicy(false);
    EXPECT_EQ(http.send(get("http://anywhere.example/"), {}).statusCode, 200);

    std::stop_source stop;
    // Stop is requested before the scope opens, so send finds its caller already cancelled. It
    // takes the token from the scope, not from an argument, and must throw despite the standing
    // reply.
    stop.request_stop();
    withCancellationScope(stop.get_token(), [&] {
        try {
            http.send(get("https://api.example.com/"), {"api.example.com"});
            ADD_FAILURE() << "a cancelled caller got an answer";
        } catch (const HTTPAPIError& error) {
            EXPECT_TRUE(error.isCancelled());
        }
    });
}

TEST(CapturingLogger, keepsScrubbedAndRawMessages) {
    CapturingLogger logger;
    logger.warning("http", "GET /v1?api_key=abc failed");
    logger.debug("fetch", "ok");
    ASSERT_EQ(logger.count(), 2u);
    // at(0) throws when no line has this level, so an empty result fails the test instead of
    // reading out of bounds.
    const auto line = logger.lines(LogLevel::warning).at(0);
    EXPECT_EQ(line.category, "http");
    EXPECT_EQ(line.message, "GET /v1?api_key=<redacted> failed");
    EXPECT_EQ(line.rawMessage, "GET /v1?api_key=abc failed");
    // The search covers the scrubbed text only, since rawMessage does hold "abc".
    EXPECT_FALSE(logger.contains("abc"));
    EXPECT_EQ(logger.lines("fetch").size(), 1u);
}

} // namespace
} // namespace tw::test
