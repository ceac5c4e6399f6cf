// What the user reads when a request gets no response, against real failures on the loopback
// interface: one sentence per failure, the host named once, the next step, none of curl's wording.
#include "MacHTTPClient.hpp"

#include "Support/CapturingLogger.hpp"
#include "Support/LocalHTTPServer.hpp"
#include "Support/TempDirectory.hpp"
#include "TransportFailure.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::LocalHTTPServer;
using test::ReceivedRequest;
using Reply = test::ServerReply;
using namespace std::chrono_literals;

// Counts matches that do not overlap, because each search resumes after the whole of the last
// match: "aa" is found twice in "aaaa", not three times. `part` must not be empty, since an empty
// text matches without moving the position forward.
size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// A port nobody listens on: one a server had, closed again.
uint16_t closedPort() {
    // The port number is read while the server still exists; the server is destroyed as the
    // function returns, so the caller holds the number of a port that was just closed.
    LocalHTTPServer server([](const ReceivedRequest&) { return Reply{}; });
    return server.port();
}

// Keeps one client for all requests of a test. `client_` is built from `logger_`, so it has to
// stay declared after it: members are initialized in the order of their declaration.
class NetworkFailures : public ::testing::Test {
protected:
    // The error a request to `url` ends with, allowed to reach `host`.
    std::optional<HTTPAPIError> failureOf(const std::string& url, const std::string& host, double timeout = 10) {
        const std::optional<URL> parsed = URL::make(url);
        EXPECT_TRUE(parsed) << url;
        try {
            (void)client_.send(HTTPRequest(*parsed, "GET", {}, timeout), {host});
        } catch (const HTTPAPIError& error) {
            // Only HTTPAPIError counts as the expected ending. Another kind of exception leaves
            // this function and is reported by GoogleTest as a failure of the test.
            return error;
        }
        // Reached only when a response came back. The failure is recorded here, and the empty
        // result then stops the caller at its ASSERT_TRUE before the error is dereferenced.
        ADD_FAILURE() << url << " did not fail";
        return std::nullopt;
    }

    test::TempDirectory folder_;
    std::shared_ptr<test::CapturingLogger> logger_ = std::make_shared<test::CapturingLogger>();
    MacHTTPClient client_{logger_};
};

// Sets up one server per kind of failure, then runs a table of requests against them. Each request
// is a lambda that runs only inside the loop, so extra trust and the name server override exist
// for that one request and end when the lambda returns. The lambdas capture the servers by
// reference, which works because the servers are declared before the table and outlive it.
TEST_F(NetworkFailures, eachFailureIsOneSentenceNamingTheHostOnceWithTheNextStep) {
    // Every name resolves to nothing through a name server of the test's own. curl looks names up
    // over https only, so the name server speaks TLS with a certificate the lookup trusts.
    test::TempDirectory nameServerFolder;
    LocalHTTPServer nameServer([](const ReceivedRequest& request) { return LocalHTTPServer::nameNotFound(request); },
                               LocalHTTPServer::makeIdentity(nameServerFolder.path(), {}));
    // The 60 seconds here are far beyond the 0.2 second limit that the stalled case passes to
    // `failureOf`, so the client's own limit ends the request.
    const LocalHTTPServer stalled([](const ReceivedRequest&) { return Reply{200, {}, "late", 60s}; });
    const LocalHTTPServer plain([](const ReceivedRequest&) { return Reply{200, {}, "plain"}; });
    // The greeting is clear HTTP text while its case asks over https, so what the client receives
    // cannot be read as part of a TLS handshake.
    const test::GreetingServer notTLS("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");

    test::TempDirectory expiredFolder;
    test::CertificateOptions expiredOptions;
    // The validity runs from two days ago to one day ago. The matching case trusts this
    // certificate explicitly, which leaves the expired date as the reason to reject it.
    expiredOptions.validFrom = -48h;
    expiredOptions.validUntil = -24h;
    const LocalHTTPServer expired([](const ReceivedRequest&) { return Reply{}; },
                                  LocalHTTPServer::makeIdentity(expiredFolder.path(), expiredOptions));
    test::TempDirectory otherHostFolder;
    test::CertificateOptions otherHostOptions;
    // The certificate names only other.example and no IP address, while its case connects to
    // localhost. As the case also trusts it, the wrong name is what remains to complain about.
    otherHostOptions.dnsNames = {"other.example"};
    otherHostOptions.ipAddresses = {};
    const LocalHTTPServer otherHost([](const ReceivedRequest&) { return Reply{}; },
                                    LocalHTTPServer::makeIdentity(otherHostFolder.path(), otherHostOptions));
    test::TempDirectory strangerFolder;
    // Made with the same default options as the name server's certificate, but its case adds no
    // trust, so the unknown signer is the reason for the rejection.
    const LocalHTTPServer stranger([](const ReceivedRequest&) { return Reply{}; },
                                   LocalHTTPServer::makeIdentity(strangerFolder.path(), {}));

    const std::string refusedPort = std::to_string(closedPort());
    struct Case {
        std::string name;
        std::function<std::optional<HTTPAPIError>()> request;
        std::string host;
        std::string text;
        bool timedOut = false;
    };
    const std::vector<Case> cases{
        {"refused port",
         [&] { return failureOf("http://127.0.0.1:" + refusedPort + "/v1/usage?api_key=sekrit", "127.0.0.1"); },
         "127.0.0.1", "Network error: 127.0.0.1 refused the connection. The service may be down; try again later."},
        {"name not resolved",
         [&] {
             const detail::ExtraTrustedCertificate trust(nameServerFolder.path() / "cert.pem");
             // The override takes effect after the trust is in place, and the two are undone in
             // reverse order when the lambda returns, so the lookup never meets the name server
             // without its trusted certificate.
             const detail::NameServerOverride names(nameServer.url("/dns-query"));
             return failureOf("https://usage.example.com/1/usage", "usage.example.com");
         },
         "usage.example.com",
         "Network error: could not look up usage.example.com. Check your internet connection, then try again."},
        {"stalled server", [&] { return failureOf(stalled.url("/slow"), "127.0.0.1", 0.2); }, "127.0.0.1",
         "Request timed out: 127.0.0.1 did not answer in time. Check your internet connection, or try again later.",
         true},
        {"expired certificate",
         [&] {
             const detail::ExtraTrustedCertificate trust(expiredFolder.path() / "cert.pem");
             return failureOf(expired.url("/", "localhost"), "localhost");
         },
         "localhost",
         "Network error: the certificate of localhost was not accepted because it has expired. Check this "
         "computer's date and time; if they are right, the service has to renew its certificate."},
        {"certificate for another host",
         [&] {
             const detail::ExtraTrustedCertificate trust(otherHostFolder.path() / "cert.pem");
             return failureOf(otherHost.url("/", "localhost"), "localhost");
         },
         "localhost",
         "Network error: the certificate of localhost was not accepted because it was issued for another host. "
         "Something on your network may be answering in its place; check your network, then try again."},
        {"certificate nobody trusts", [&] { return failureOf(stranger.url("/", "localhost"), "localhost"); },
         "localhost",
         "Network error: the certificate of localhost was not accepted because it is not signed by an authority "
         "this computer trusts. A proxy or captive portal may be in the way; check your network, then try again."},
        {"TLS handshake failed",
         [&] { return failureOf("https://127.0.0.1:" + std::to_string(notTLS.port()) + "/", "127.0.0.1"); },
         "127.0.0.1",
         "Network error: the secure connection to 127.0.0.1 could not be set up (the TLS handshake failed). Check "
         "your network or proxy, then try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto started = std::chrono::steady_clock::now();
        const std::optional<HTTPAPIError> error = c.request();
        // A case without an error ends the whole test here, because the checks below dereference
        // the result.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->what(), c.text);
        EXPECT_EQ(error->isTimedOut(), c.timedOut);
        // A timeout is a kind of its own and not a transport error, so for each case exactly one
        // of the two flags must be true.
        EXPECT_EQ(error->isTransport(), !c.timedOut);
        EXPECT_EQ(occurrences(error->what(), c.host), 1u);
        // None of curl's own wording, and nothing of the URL but its host.
        for (const char* curlWords :
             {"SSL peer certificate", "Could not resolve", "Couldn't", "curl", "/v1", "sekrit"}) {
            // The search is case-sensitive. The path and key fragments occur only in the URL of
            // the refused port case, where they show that neither path nor query gets into the
            // text.
            EXPECT_EQ(std::string(error->what()).find(curlWords), std::string::npos) << curlWords;
        }
        // The bound lies below the default limit of 10 seconds in `failureOf`, so a case that only
        // ended by running into that limit would fail here.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "no failure waits for long";
    }
    // The name was looked up through the test's name server, never the machine's.
    EXPECT_FALSE(nameServer.requests().empty());
    // A plain server is still answered over plain http: the failures above are the failures' own.
    EXPECT_EQ(client_.send(HTTPRequest(*URL::make(plain.url("/"))), {"127.0.0.1"}).statusCode, 200);
}

// Failure classes the loopback interface cannot produce on demand.
TEST(TransportSentence, theClassesWithoutALoopbackFixture) {
    using detail::TransportFailure;
    struct Case {
        TransportFailure failure;
        std::string sentence;
    };
    // These are libcurl's result codes, written as plain numbers so that the test needs no curl
    // header.
    constexpr int couldntConnect = 7;
    constexpr int peerFailedVerification = 60;
    constexpr int gotNothing = 52;
    constexpr int recvError = 56;
    constexpr int unsupportedProtocol = 1;
    // Each failure gives the curl code, the system's error number, the certificate verification
    // result and the host. The verification result picks the reason: code 60 gives "not valid yet"
    // with 9 and "revoked" with 23.
    const std::vector<Case> cases{
        {{couldntConnect, 101 /* ENETUNREACH */, 0, "api.example.com"},
         "could not reach api.example.com. Check your internet connection, then try again."},
        {{peerFailedVerification, 0, 9 /* not yet valid */, "api.example.com"},
         "the certificate of api.example.com was not accepted because it is not valid yet. Check this computer's "
         "date and time; if they are right, the service has to renew its certificate."},
        {{peerFailedVerification, 0, 23 /* revoked */, "api.example.com"},
         "the certificate of api.example.com was not accepted because it has been revoked. Try again once the "
         "service has replaced it."},
        {{gotNothing, 0, 0, "api.example.com"},
         "api.example.com closed the connection without answering. The service may be down; try again later."},
        {{recvError, 0, 0, "api.example.com"},
         "the connection to api.example.com broke off. Check your internet connection, then try again."},
        {{unsupportedProtocol, 0, 0, "api.example.com"},
         "the request to api.example.com failed (Unsupported protocol). Check your internet connection, then try "
         "again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        // The bare sentence has no "Network error: " in front, unlike the texts in the fixture's
        // test. The second check ties the error object to the same sentence, so the two functions
        // cannot drift apart.
        EXPECT_EQ(detail::transportSentence(c.failure), c.sentence);
        EXPECT_EQ(detail::transportError(c.failure), HTTPAPIError::transport(c.sentence));
    }
}

} // namespace
} // namespace tw
