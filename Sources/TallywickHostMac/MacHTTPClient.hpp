// The application's one HTTP client, on libcurl. It guards where requests go: each request names its
// allowed hosts, only https is spoken except to the loopback interface, and redirects are followed by
// hand so that every hop passes the same test. Nothing is kept on disk (no cookies, no cache);
// connections and DNS answers are shared between requests for speed, TLS sessions between the
// requests of one thread.
#pragma once

#include "HostAPI/HTTPAPI.hpp"
#include "HostAPI/LoggerAPI.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class MacHTTPClient final : public HTTPAPI {
public:
    explicit MacHTTPClient(std::shared_ptr<const LoggerAPI> logger);
    ~MacHTTPClient() override;
    MacHTTPClient(const MacHTTPClient&) = delete;
    MacHTTPClient& operator=(const MacHTTPClient&) = delete;

    HTTPResponse send(const HTTPRequest& request, const std::vector<std::string>& allowedHosts) const override;
    // The body goes to the reader as curl receives it; a reader that stops closes the connection.
    // A redirect's body is never streamed: it is followed or, when it is not, handed over whole.
    HTTPResponse sendStreaming(const HTTPRequest& request, const std::vector<std::string>& allowedHosts,
                               const BodyReader& reader) const override;

    // True when the list holds `host` or `host` ends with "." + an entry; always false for an empty
    // list. Compares exactly: pass a lower-cased host and a normalised list.
    static bool isAllowed(std::string_view host, const std::vector<std::string>& entries);

    // The most redirects one request follows, and the largest body it accepts.
    static constexpr int maximumRedirects = 16;
    static constexpr size_t maximumBodyBytes = 16 * 1024 * 1024;

private:
    HTTPResponse exchange(const HTTPRequest& request, const std::vector<std::string>& allowedHosts,
                          const BodyReader* reader) const;

    struct Shared;
    std::unique_ptr<Shared> shared_;
    std::shared_ptr<const LoggerAPI> logger_;
};

namespace detail {

// Trusts the certificate authorities of one PEM file in place of the system's for the lifetime of the
// object, so tests can speak TLS to a local server. Verification itself stays on.
class ExtraTrustedCertificate {
public:
    explicit ExtraTrustedCertificate(std::filesystem::path pemFile);
    ~ExtraTrustedCertificate();
    ExtraTrustedCertificate(const ExtraTrustedCertificate&) = delete;
    ExtraTrustedCertificate& operator=(const ExtraTrustedCertificate&) = delete;

    static std::optional<std::filesystem::path> current();
};

// Resolves host names through the DNS-over-HTTPS server at `dohURL` (https only; its certificate is
// checked like any other) for the lifetime of the object, so tests decide what a name resolves to
// (or that it resolves to nothing) without the network.
class NameServerOverride {
public:
    explicit NameServerOverride(std::string dohURL);
    ~NameServerOverride();
    NameServerOverride(const NameServerOverride&) = delete;
    NameServerOverride& operator=(const NameServerOverride&) = delete;
};

} // namespace detail

} // namespace tw
