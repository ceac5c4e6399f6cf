/*
 * Drives the real HTTP client against small servers on this machine and checks what reaches the
 * wire as well as what comes back. Each test scripts a server with a handler that picks its reply
 * by request target, sends through the client with a list of allowed hosts, then compares the
 * response or the thrown error with the requests the server recorded. The cases cover which URLs
 * and redirects are let through, headers, proxies, time limits, cancellation, body size, TLS and
 * use from several threads. The captured log matters too: a refused redirect must leave one
 * warning, and ordinary traffic none.
 */
#include "MacHTTPClient.hpp"

#include "Concurrency/Task.hpp"
#include "Support/CapturingLogger.hpp"
#include "Support/LocalHTTPServer.hpp"
#include "Support/TempDirectory.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace tw {
namespace {

using test::LocalHTTPServer;
using test::ReceivedRequest;
using Reply = test::ServerReply;
using namespace std::chrono_literals;

// EXPECT_TRUE records a failure but does not leave the function, so a fallback URL is returned for
// text that does not parse. Its host is under the reserved name "invalid", which never belongs to
// a real site.
URL urlOf(const std::string& text) {
    auto url = URL::make(text);
    EXPECT_TRUE(url) << text;
    return url.value_or(*URL::make("http://invalid.invalid/"));
}

std::string text(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Gives back the HTTPAPIError that fn throws, or nullopt when it throws nothing, so comparing the
// result with an expected error also fails if the call succeeded. Exceptions of other types pass
// through and fail the test.
std::optional<HTTPAPIError> errorOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const HTTPAPIError& error) {
        return error;
    }
    return std::nullopt;
}

// Both spellings are listed because the servers are reached by address in most tests and by name
// in those about TLS and host matching.
const std::vector<std::string> kLocal = {"127.0.0.1", "localhost"};

// GoogleTest builds a new fixture for each test, so every test starts with an empty log. The
// logger must be declared before the client, since members are initialised in order of declaration
// and the client is given the logger.
class MacHTTPClientTest : public ::testing::Test {
protected:
    std::shared_ptr<test::CapturingLogger> logger_ = std::make_shared<test::CapturingLogger>();
    MacHTTPClient client_{logger_};
};

// The expected errors fix the exact text as well as the kind: the host or scheme is reported as it
// was written, "LocalHost" and "HTTP" included. An empty list allows nothing, and an empty entry
// matches no host.
TEST_F(MacHTTPClientTest, refusedURLsAreNeverSent) {
    int hits = 0;
    LocalHTTPServer server([&](const ReceivedRequest&) {
        ++hits;
        return Reply{};
    });
    const std::string port = std::to_string(server.port());
    struct Case {
        std::string url;
        std::vector<std::string> allowed;
        HTTPAPIError expected;
    };
    // In the "HTTP" and "ftp" cases the host itself is on the list, so only the scheme can be the
    // reason for refusal. The file URL has no host to name, so the error holds the whole URL.
    const std::vector<Case> cases = {
        {"http://127.0.0.1:" + port + "/", {}, HTTPAPIError::hostNotAllowed("127.0.0.1")},
        {"http://127.0.0.1:" + port + "/", {"", ""}, HTTPAPIError::hostNotAllowed("127.0.0.1")},
        {"http://LocalHost:" + port + "/", {"example.com"}, HTTPAPIError::hostNotAllowed("LocalHost")},
        // Merely ending with the entry's text is not a subdomain.
        {"https://evilexample.com/", {"example.com"}, HTTPAPIError::hostNotAllowed("evilexample.com")},
        {"HTTP://api.example.com/",
         {"example.com"},
         HTTPAPIError::hostNotAllowed("HTTP is not https, and api.example.com is not loopback")},
        {"ftp://127.0.0.1:" + port + "/",
         {"127.0.0.1"},
         HTTPAPIError::hostNotAllowed("ftp is not https, and 127.0.0.1 is not loopback")},
        {"file:///etc/passwd", {"127.0.0.1"}, HTTPAPIError::hostNotAllowed("file:///etc/passwd")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto error = errorOf([&] { (void)client_.send(HTTPRequest(urlOf(c.url)), c.allowed); });
        EXPECT_EQ(error, c.expected);
    }
    // The errors alone would not show that nothing was sent; the server's count does, for the
    // cases that point at its port.
    EXPECT_EQ(hits, 0);
}

TEST_F(MacHTTPClientTest, allowedHostsAreComparedWithoutCaseAndStatusesComeBackAsResponses) {
    LocalHTTPServer server([](const ReceivedRequest& request) {
        if (request.target == "/missing") {
            return Reply{404, {{"X-Kind", "missing"}}, "no such thing"};
        }
        if (request.target == "/broken") {
            return Reply{500, {}, "server fault"};
        }
        return Reply{200, {{"Content-Type", "text/plain"}}, "hello " + request.method + " " + request.body};
    });
    // The URL says "localhost" and the list "LOCALHOST", so the request passes only if case is
    // ignored.
    auto ok = client_.send(HTTPRequest(urlOf(server.url("/", "localhost"))), {"LOCALHOST"});
    EXPECT_EQ(ok.statusCode, 200);
    // The handler joins method, space and body; a GET has no body, so the text ends in the space.
    EXPECT_EQ(text(ok.body), "hello GET ");
    EXPECT_EQ(ok.header("content-type"), "text/plain");

    // An error status is an ordinary response with its headers and body, not an exception.
    const auto missing = client_.send(HTTPRequest(urlOf(server.url("/missing"))), kLocal);
    EXPECT_EQ(missing.statusCode, 404);
    EXPECT_EQ(text(missing.body), "no such thing");
    EXPECT_EQ(missing.header("x-kind"), "missing");
    EXPECT_EQ(client_.send(HTTPRequest(urlOf(server.url("/broken"))), kLocal).statusCode, 500);

    HTTPRequest post(urlOf(server.url("/")), "POST", {{"Content-Type", "application/json"}},
                     std::vector<uint8_t>{'{', '}'});
    EXPECT_EQ(text(client_.send(post, kLocal).body), "hello POST {}");
    EXPECT_TRUE(logger_->lines().empty()) << "only a refused redirect writes a log line";

    // A header that is not text is left out of the map; the rest of the response stands.
    LocalHTTPServer binary([](const ReceivedRequest&) {
        Reply reply;
        // The raw reply lets the test send header bytes that are not valid UTF-8. Content-Length
        // must match the two bytes of "ok", or the body would be cut short or waited for.
        reply.raw = "HTTP/1.1 200 OK\r\nX-Bytes: \xff\xfe\r\nX-Text: fine\r\nContent-Length: 2\r\n"
                    "Connection: close\r\n\r\nok";
        return reply;
    });
    const auto mixed = client_.send(HTTPRequest(urlOf(binary.url("/"))), kLocal);
    EXPECT_EQ(mixed.statusCode, 200);
    EXPECT_EQ(text(mixed.body), "ok");
    EXPECT_EQ(mixed.header("X-Text"), "fine");
    EXPECT_EQ(mixed.header("X-Bytes"), std::nullopt);
}

TEST_F(MacHTTPClientTest, sendsOneUserAgentAndOnlyTheRequestsHeaders) {
    LocalHTTPServer server([](const ReceivedRequest&) { return Reply{}; });
    (void)client_.send(HTTPRequest(urlOf(server.url("/plain"))), kLocal);
    (void)client_.send(HTTPRequest(urlOf(server.url("/own")), "GET", {{"user-agent", "claude-code/2.0"}}), kLocal);
    (void)client_.send(HTTPRequest(urlOf(server.url("/post")), "POST", {}, std::vector<uint8_t>{'x'}), kLocal);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    // values() returns every header of that name, so comparing with a one-element list also proves
    // that the agent was not sent twice.
    EXPECT_EQ(requests[0].values("User-Agent"), std::vector<std::string>{"Tallywick/0.1.0"});
    // The request spells the name in lower case, and its value must replace the default agent
    // rather than join it.
    EXPECT_EQ(requests[1].values("User-Agent"), std::vector<std::string>{"claude-code/2.0"});
    // libcurl adds a form Content-Type to a POST on its own. The request named none, so the server
    // must see none.
    EXPECT_TRUE(requests[2].values("Content-Type").empty());
    EXPECT_TRUE(requests[2].values("Expect").empty());
    EXPECT_TRUE(requests[2].values("Cookie").empty());
}

TEST_F(MacHTTPClientTest, headersThatCouldSplitTheRequestAreRefused) {
    int hits = 0;
    LocalHTTPServer server([&](const ReceivedRequest&) {
        ++hits;
        return Reply{};
    });
    // A carriage return with line feed, a lone line feed and a NUL are each tried in a value, then
    // a line break in a name. The NUL case passes its length of 7, because a string built from the
    // bare literal would stop after "abc" and test nothing.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"X-Key", "abc\r\nX-Injected: 1"},
        {"X-Key", "abc\ndef"},
        {"X-Key", std::string("abc\0def", 7)},
        {"X-Bad\r\nName", "v"},
    };
    for (const auto& [name, value] : bad) {
        SCOPED_TRACE(name);
        HTTPRequest request(urlOf(server.url("/")), "GET", {{name, value}});
        // A bad name gives the same message as a bad value, and the message repeats neither of
        // them.
        EXPECT_EQ(errorOf([&] { (void)client_.send(request, kLocal); }),
                  HTTPAPIError::transport("invalid header value"));
    }
    // The check must come before anything is sent: one hit here would mean that a request with a
    // broken header had left the client.
    EXPECT_EQ(hits, 0);
}

TEST_F(MacHTTPClientTest, redirectsAreFollowedOnlyWhereTheRequestMayGo) {
    LocalHTTPServer server([](const ReceivedRequest& request) {
        const std::string& t = request.target;
        if (t == "/see-other") {
            return Reply{303, {{"Location", "/landing"}}, ""};
        }
        if (t == "/keep") {
            return Reply{307, {{"Location", "/landing"}}, ""};
        }
        if (t == "/off-list") {
            return Reply{302, {{"Location", "https://elsewhere.test/steal"}}, "moved"};
        }
        if (t == "/plain-http") {
            return Reply{301, {{"Location", "http://api.example.com/"}}, ""};
        }
        // The target redirects to itself, so only the client's own limit on hops can end the
        // exchange.
        if (t.starts_with("/loop")) {
            return Reply{302, {{"Location", "/loop"}}, ""};
        }
        return Reply{200, {}, request.method + ":" + request.body};
    });

    // The custom header shows that a hop within the allowed hosts keeps the request's headers even
    // where the method changes and the body is dropped.
    HTTPRequest post(urlOf(server.url("/see-other")), "POST", {{"X-Trace", "kept"}}, std::vector<uint8_t>{'b'});
    auto response = client_.send(post, kLocal);
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(text(response.body), "GET:") << "303 turns a POST into a GET without body";
    EXPECT_EQ(server.requests().back().values("X-Trace"), std::vector<std::string>{"kept"});

    // The same request object is sent again with a new URL, and still has its POST method and body
    // because the 303 changed only what was sent on the wire.
    post.url = urlOf(server.url("/keep"));
    EXPECT_EQ(text(client_.send(post, kLocal).body), "POST:b") << "307 keeps method and body";
    EXPECT_TRUE(logger_->lines().empty());

    // Off the list, or plain http to a host that is not loopback: the 3xx itself comes back.
    const std::vector<std::string> allowed = {"127.0.0.1", "example.com"};
    for (const char* path : {"/off-list", "/plain-http"}) {
        SCOPED_TRACE(path);
        // Cleared for each path, because exactly one warning is expected per refusal.
        logger_->clear();
        const auto refused = client_.send(HTTPRequest(urlOf(server.url(path))), allowed);
        EXPECT_TRUE(refused.statusCode == 301 || refused.statusCode == 302) << refused.statusCode;
        const auto lines = logger_->lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, LogLevel::warning);
        EXPECT_EQ(lines[0].category, "http");
        EXPECT_EQ(lines[0].message, "refused a redirect to a host outside the provider allowlist");
    }

    const auto loop = errorOf([&] { (void)client_.send(HTTPRequest(urlOf(server.url("/loop"))), kLocal); });
    // Stops the test here if there was no error, as the next line dereferences the optional.
    ASSERT_TRUE(loop);
    EXPECT_TRUE(loop->isTransport());
    // Six requests above, then the first of the loop and every hop allowed after it.
    EXPECT_EQ(server.requests().size(), 6u + 1u + MacHTTPClient::maximumRedirects);
}

// Plain http is allowed to loopback only because it stays on this machine, so a proxy named by
// the environment must never carry it (with its Authorization header) to the proxy's host.
TEST_F(MacHTTPClientTest, loopbackRequestsNeverGoThroughAProxy) {
    // The two servers answer with different bodies, so the text of a response tells which route it
    // took.
    LocalHTTPServer proxy([](const ReceivedRequest&) { return Reply{200, {}, "proxy"}; });
    LocalHTTPServer server([](const ReceivedRequest& request) {
        // Covers the second leg as well: the proxy must stay out of a request that the client
        // makes while following a redirect.
        if (request.target == "/hop") {
            return Reply{302, {{"Location", "/landing"}}, ""};
        }
        return Reply{200, {}, "direct"};
    });
    const char* saved = std::getenv("http_proxy");
    // The value is copied because setenv may invalidate the pointer that getenv returned. The
    // environment belongs to the whole process, so it is put back below for the tests that follow.
    const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("http_proxy", proxy.url("/").c_str(), 1);
    // The mixed-case spelling checks that loopback is recognised without regard to case.
    for (const char* host : {"127.0.0.1", "localhost", "LocalHost"}) {
        for (const char* path : {"/", "/hop"}) {
            SCOPED_TRACE(std::string(host) + path);
            HTTPRequest request(urlOf(server.url(path, host)), "GET", {{"Authorization", "Bearer secret"}});
            EXPECT_EQ(text(client_.send(request, kLocal).body), "direct");
        }
    }
    if (previous) {
        ::setenv("http_proxy", previous->c_str(), 1);
    } else {
        ::unsetenv("http_proxy");
    }
    EXPECT_TRUE(proxy.requests().empty());
}

TEST_F(MacHTTPClientTest, timeoutsCancellationAndOversizedBodiesEndTheRequest) {
    LocalHTTPServer server([](const ReceivedRequest& request) {
        if (request.target == "/slow") {
            return Reply{200, {}, "late", 3000ms};
        }
        if (request.target == "/huge") {
            // One byte over the limit, the smallest body that must be refused.
            return Reply{200, {}, std::string(MacHTTPClient::maximumBodyBytes + 1, 'a')};
        }
        Reply trickle{200, {}, "x"};
        trickle.trickle = true;
        return trickle;
    });

    const auto started = std::chrono::steady_clock::now();
    // The limit is 0.3 s and the reply is delayed by 3 s. Finishing within 2.5 s shows that the
    // client gave up by itself and did not wait for the server.
    HTTPRequest slow(urlOf(server.url("/slow")), "GET", {}, 0.3);
    EXPECT_EQ(errorOf([&] { (void)client_.send(slow, kLocal); }), HTTPAPIError::timedOut());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms);

    std::optional<HTTPAPIError> cancelled;
    std::jthread worker([&](std::stop_token token) {
        // The scope ties the token to the work done inside it on this thread, which is how
        // request_stop on the main thread reaches a blocking send.
        withCancellationScope(token, [&] {
            cancelled = errorOf([&] { (void)client_.send(HTTPRequest(urlOf(server.url("/trickle"))), kLocal); });
        });
    });
    std::this_thread::sleep_for(300ms); // the transfer is under way by now
    worker.request_stop();
    // The worker writes `cancelled`, so it must have ended before the value is read. The join that
    // jthread does in its destructor would come too late.
    worker.join();
    EXPECT_EQ(cancelled, HTTPAPIError::cancelled());

    EXPECT_EQ(errorOf([&] { (void)client_.send(HTTPRequest(urlOf(server.url("/huge"))), kLocal); }),
              HTTPAPIError::transport("the response was too large"));
}

// The thread's transfer handle outlives every client. A request that gives up before its transfer
// starts (here: less than a millisecond is left of a 1 ms timeout) must leave that handle tied to
// nothing of its client, or the next client on the thread reaches into the destroyed one.
TEST_F(MacHTTPClientTest, aRequestOutOfTimeBeforeItStartsLeavesTheThreadToTheNextClient) {
    LocalHTTPServer server([](const ReceivedRequest&) { return Reply{200, {}, "ok"}; });
    {
        // The inner block destroys this client before the next one is made, while both run on the
        // test's own thread and so share its transfer handle.
        MacHTTPClient first(logger_);
        HTTPRequest hurried(urlOf(server.url("/")), "GET", {}, 0.001);
        EXPECT_EQ(errorOf([&] { (void)first.send(hurried, kLocal); }), HTTPAPIError::timedOut());
    }
    MacHTTPClient second(logger_);
    // A full exchange, not just a construction, is needed to show that the handle works for its
    // new client.
    const auto response = second.send(HTTPRequest(urlOf(server.url("/"))), kLocal);
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(text(response.body), "ok");
}

// A limit so long that the deadline lies past the clock's range is no limit, not one long over.
TEST_F(MacHTTPClientTest, aTimeoutBeyondTheClocksRangeStillLetsTheRequestRun) {
    LocalHTTPServer server([](const ReceivedRequest&) { return Reply{200, {}, "ok"}; });
    // A clock that counts nanoseconds in 64 bits ends near 9.2e9 seconds, so 1e10 lies just past
    // it. 1e300 is also far too large for any 64-bit count of smaller units.
    for (const double seconds : {1e10, 1e300}) {
        SCOPED_TRACE(seconds);
        const auto response = client_.send(HTTPRequest(urlOf(server.url("/")), "GET", {}, seconds), kLocal);
        EXPECT_EQ(response.statusCode, 200);
        EXPECT_EQ(text(response.body), "ok");
    }
}

TEST_F(MacHTTPClientTest, transportFailuresNeverCarryTheURL) {
    // A port nobody listens on: bind one, then close it.
    uint16_t port = 0;
    {
        LocalHTTPServer server([](const ReceivedRequest&) { return Reply{}; });
        port = server.port();
    }
    // The query holds a made-up key, and both it and the path are searched for in the error, since
    // error texts may end up in logs or on screen.
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/path?api_key=sekrit";
    const auto error = errorOf([&] { (void)client_.send(HTTPRequest(urlOf(url)), kLocal); });
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isTransport());
    EXPECT_EQ(error->payload().find("sekrit"), std::string::npos) << error->payload();
    EXPECT_EQ(error->payload().find("/path"), std::string::npos) << error->payload();

    // Not HTTP at all.
    LocalHTTPServer garbage([](const ReceivedRequest&) {
        Reply reply;
        // There is no HTTP status line, so this must surface as a transport error and not as a
        // response with an odd body.
        reply.raw = "SSH-2.0-nonsense\r\n\r\n";
        return reply;
    });
    const auto weird = errorOf([&] { (void)client_.send(HTTPRequest(urlOf(garbage.url("/"))), kLocal); });
    ASSERT_TRUE(weird);
    EXPECT_TRUE(weird->isTransport());
}

TEST_F(MacHTTPClientTest, speaksVerifiedTLSAndFollowsRedirectsToSubdomains) {
    test::TempDirectory folder;
    const auto identity = LocalHTTPServer::makeIdentity(folder.path());
    // The handler needs the port for its redirect, but the port is known only once the server
    // exists. It is captured by reference and filled in before the first request.
    uint16_t port = 0;
    LocalHTTPServer server(
        [&port](const ReceivedRequest& request) {
            if (request.target == "/start") {
                // The target is a subdomain of the one allowed host, so following it tests the
                // subdomain rule and certificate checking on a second name together.
                return Reply{302, {{"Location", "https://api.localhost:" + std::to_string(port) + "/final"}}, ""};
            }
            return Reply{200, {}, "secure"};
        },
        identity);
    port = server.port();

    // Without trusting the test's authority the certificate is refused.
    const auto untrusted =
        errorOf([&] { (void)client_.send(HTTPRequest(urlOf(server.url("/", "localhost"))), kLocal); });
    ASSERT_TRUE(untrusted);
    EXPECT_TRUE(untrusted->isTransport());

    // Set up only after the refused request above, which has to run while the test's authority is
    // still unknown.
    const detail::ExtraTrustedCertificate trust(identity.certificate);
    const auto response = client_.send(HTTPRequest(urlOf(server.url("/start", "localhost"))), {"localhost"});
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(text(response.body), "secure");
    // The body is the same for any target but /start, so the recorded target confirms where the
    // redirect led.
    EXPECT_EQ(server.requests().back().target, "/final");
    EXPECT_TRUE(logger_->lines().empty());
}

// Fetches of several accounts run on several threads through the one client. Each gets its own
// answer, and (under the thread sanitizer) no TLS state is handed between concurrent handshakes.
TEST_F(MacHTTPClientTest, concurrentTLSRequestsThroughOneClientEachGetTheirOwnAnswer) {
    test::TempDirectory folder;
    const auto identity = LocalHTTPServer::makeIdentity(folder.path());
    // Echoing the target makes each answer unique, so one delivered to the wrong thread is
    // noticed.
    LocalHTTPServer server([](const ReceivedRequest& request) { return Reply{200, {}, request.target}; }, identity);
    const detail::ExtraTrustedCertificate trust(identity.certificate);

    constexpr int requests = 12;
    std::vector<std::thread> threads;
    // Sized before the threads start and not resized after: each thread appends only to its own
    // inner vector, so no lock is needed.
    std::vector<std::vector<std::string>> answers(6);
    for (std::size_t t = 0; t < answers.size(); ++t) {
        // `t` is copied because the loop changes it while the threads run; the rest is shared by
        // reference and outlives them through the joins below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < requests; ++i) {
                const std::string path = "/" + std::to_string(t) + "/" + std::to_string(i);
                try {
                    answers[t].push_back(
                        text(client_.send(HTTPRequest(urlOf(server.url(path, "localhost"))), kLocal).body));
                } catch (const HTTPAPIError& error) {
                    // An exception leaving a thread function would end the process. Stored as an
                    // answer, the error text fails the comparison and shows what went wrong.
                    answers[t].push_back(error.localizedDescription());
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (std::size_t t = 0; t < answers.size(); ++t) {
        // The size is asserted before indexing. A thread sends its requests one after another, so
        // thread 2's answer at index 5 must be "/2/5"; in all, 6 threads make 72 requests.
        ASSERT_EQ(answers[t].size(), static_cast<std::size_t>(requests));
        for (int i = 0; i < requests; ++i) {
            EXPECT_EQ(answers[t][static_cast<std::size_t>(i)], "/" + std::to_string(t) + "/" + std::to_string(i));
        }
    }
}

} // namespace
} // namespace tw
