// A small HTTP/1.1 server on 127.0.0.1 for client tests: one thread accepts, one thread serves each
// connection, every request is recorded and answered by the test's handler. Optionally speaks TLS
// with a certificate the test made. Each response closes its connection.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tw::test {

struct ReceivedRequest {
    std::string method;
    std::string target;                                       // path and query as sent
    std::vector<std::pair<std::string, std::string>> headers; // in order, names as sent
    std::string body;

    // Every value of a header, name compared ignoring case.
    std::vector<std::string> values(std::string_view name) const;
};

// One answer of the server. (Not ScriptedHTTP's Reply: both live in tw::test.)
struct ServerReply {
    ServerReply(int status_ = 200, std::vector<std::pair<std::string, std::string>> headers_ = {},
                std::string body_ = {}, std::chrono::milliseconds delay_ = std::chrono::milliseconds(0))
        : status(status_)
        , headers(std::move(headers_))
        , body(std::move(body_))
        , delay(delay_) {}

    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Wait this long before answering at all.
    std::chrono::milliseconds delay{0};
    // Announce a large body and trickle it out a byte at a time until the client goes away.
    bool trickle = false;
    // Raw bytes to send as they are, in place of a formed response.
    std::optional<std::string> raw;
    // Send the head without a length and the body, then keep the connection open, sending nothing
    // more, until the client goes away: a stream that never ends.
    bool hold = false;
};

struct TLSIdentity {
    std::filesystem::path certificate; // PEM, also the authority clients trust
    std::filesystem::path key;
};

// What a made certificate says about itself: the names it is issued for and when it is valid,
// counted from now (negative offsets lie in the past, so a certificate can be made expired).
struct CertificateOptions {
    std::vector<std::string> dnsNames{"localhost", "api.localhost"};
    std::vector<std::string> ipAddresses{"127.0.0.1"};
    std::chrono::seconds validFrom{-3600};
    std::chrono::seconds validUntil{2 * 86400};
};

class LocalHTTPServer {
public:
    using Handler = std::function<ServerReply(const ReceivedRequest&)>;

    explicit LocalHTTPServer(Handler handler, std::optional<TLSIdentity> tls = std::nullopt);
    ~LocalHTTPServer();
    LocalHTTPServer(const LocalHTTPServer&) = delete;
    LocalHTTPServer& operator=(const LocalHTTPServer&) = delete;

    uint16_t port() const { return port_; }
    // "<scheme>://<host>:<port><path>"
    std::string url(std::string_view path, std::string_view host = "127.0.0.1") const;
    std::vector<ReceivedRequest> requests() const;

    // Makes a self-signed certificate for localhost, *.localhost and 127.0.0.1 with the openssl tool.
    static TLSIdentity makeIdentity(const std::filesystem::path& folder);
    // Makes a self-signed certificate as `options` say, with OpenSSL itself (an EC P-256 key).
    static TLSIdentity makeIdentity(const std::filesystem::path& folder, const CertificateOptions& options);

    // A DNS-over-HTTPS answer that no name exists (NXDOMAIN) to the query in `request`'s body.
    static ServerReply nameNotFound(const ReceivedRequest& request);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    uint16_t port_ = 0;
};

// A listener on 127.0.0.1 that writes fixed bytes to every connection as soon as it is accepted and
// then closes it, reading nothing: a peer that does not speak what the client expects (plain text
// where a TLS handshake should be).
class GreetingServer {
public:
    explicit GreetingServer(std::string greeting);
    ~GreetingServer();
    GreetingServer(const GreetingServer&) = delete;
    GreetingServer& operator=(const GreetingServer&) = delete;

    uint16_t port() const { return port_; }

private:
    std::string greeting_;
    int listener_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    uint16_t port_ = 0;
};

} // namespace tw::test
