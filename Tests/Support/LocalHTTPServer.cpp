// The local test server: an accept loop, one thread per connection, optional TLS.
#include "Support/LocalHTTPServer.hpp"

#include "Foundation/NumberText.hpp"
#include "Foundation/Text.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace tw::test {

// Runs small servers on loopback so that a client can be tested over real sockets. The accept
// thread polls the listener and gives each connection its own worker, which does the optional TLS
// handshake, reads one request, records it, asks the handler for a reply, sends it and closes.
// Long waits are cut into short slices that check a stop flag, so destruction can join the
// threads. The rest makes certificates for the TLS mode, builds a DNS answer for a name that does
// not exist, and offers a simpler server that sends fixed bytes.
std::vector<std::string> ReceivedRequest::values(std::string_view name) const {
    std::vector<std::string> found;
    for (const auto& [key, value] : headers) {
        if (Text::asciiLowercased(key) == Text::asciiLowercased(name)) {
            found.push_back(value);
        }
    }
    return found;
}

// `handler`, `tls` and `listener` are set before the accept thread starts and are then read
// without a lock; `mutex` guards `workers` and `received`. The handler runs on the connection
// threads, possibly several at once, so any state it shares needs its own protection.
struct LocalHTTPServer::Impl {
    Handler handler;
    SSL_CTX* tls = nullptr;
    int listener = -1;
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    mutable std::mutex mutex;
    std::vector<std::thread> workers;
    std::vector<ReceivedRequest> received;

    // One connection, plain or TLS.
    struct Connection {
        int fd;
        SSL* ssl = nullptr;

        ssize_t readSome(char* buffer, size_t size) const {
            if (ssl != nullptr) {
                const int n = SSL_read(ssl, buffer, static_cast<int>(size));
                // An orderly TLS close and an error both become -1; callers treat everything from
                // 0 down as the end.
                return n > 0 ? n : -1;
            }
            return recv(fd, buffer, size, 0);
        }
        bool writeAll(std::string_view data) const {
            // One send may take only part of the data, so the view shrinks by what was accepted
            // until it is empty.
            while (!data.empty()) {
                const ssize_t n = ssl != nullptr ? SSL_write(ssl, data.data(), static_cast<int>(data.size()))
                                                 : send(fd, data.data(), data.size(), MSG_NOSIGNAL);
                if (n <= 0) {
                    return false;
                }
                data.remove_prefix(static_cast<size_t>(n));
            }
            return true;
        }
    };

    // Waits up to 20 ms for the peer to close its end; true once it has.
    static bool peerHasGone(int fd) {
        pollfd p{fd, POLLIN, 0};
        // This wait also paces the hold loop in `serve`, which has no sleep of its own. A timeout
        // counts as still connected.
        if (::poll(&p, 1, 20) <= 0) {
            return false;
        }
        char byte = 0;
        // A readable socket that yields 0 bytes has reached its end. If a byte does arrive, it is
        // discarded and the peer counts as present.
        return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
    }

    // Sleeps in steps of 10 ms and returns false as soon as the server is stopping. A total of
    // zero skips the loop and only reports the flag.
    bool sleepUnlessStopping(std::chrono::milliseconds total) const {
        const auto end = std::chrono::steady_clock::now() + total;
        while (std::chrono::steady_clock::now() < end) {
            if (stopping) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return !stopping;
    }

    std::optional<ReceivedRequest> readRequest(const Connection& connection) const {
        std::string data;
        char buffer[4096];
        // A read may stop anywhere, even inside the blank line, so the search runs over all the
        // data gathered so far.
        while (data.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = connection.readSome(buffer, sizeof buffer);
            if (n <= 0) {
                return std::nullopt;
            }
            data.append(buffer, static_cast<size_t>(n));
        }
        const auto headEnd = data.find("\r\n\r\n");
        const std::string head = data.substr(0, headEnd);
        // The last read may already have brought some of the body; it is kept here and counts
        // towards the length below.
        std::string body = data.substr(headEnd + 4);

        ReceivedRequest request;
        size_t lineStart = 0;
        bool first = true;
        while (lineStart <= head.size()) {
            auto lineEnd = head.find("\r\n", lineStart);
            if (lineEnd == std::string::npos) {
                lineEnd = head.size();
            }
            const std::string line = head.substr(lineStart, lineEnd - lineStart);
            if (first) {
                const auto sp1 = line.find(' ');
                // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the method is the first 3
                // characters and the target has 6 - 3 - 1 = 2, "/a".
                const auto sp2 = line.find(' ', sp1 + 1);
                request.method = line.substr(0, sp1);
                request.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
                first = false;
            } else if (const auto colon = line.find(':'); colon != std::string::npos) {
                std::string value = line.substr(colon + 1);
                while (!value.empty() && value.front() == ' ') {
                    value.erase(0, 1);
                }
                request.headers.emplace_back(line.substr(0, colon), value);
            }
            // Skips the line break. After the last line this lands 2 past the end of `head`, which
            // ends the loop.
            lineStart = lineEnd + 2;
        }
        size_t length = 0;
        if (const auto lengths = request.values("Content-Length"); !lengths.empty()) {
            // A missing or unreadable length counts as 0, so nothing more is read.
            length = static_cast<size_t>(NumberText::parseInt64(lengths.front()).value_or(0));
        }
        while (body.size() < length) {
            const ssize_t n = connection.readSome(buffer, sizeof buffer);
            if (n <= 0) {
                // If the client stops early, the request is still delivered with the shorter body.
                break;
            }
            body.append(buffer, static_cast<size_t>(n));
        }
        request.body = body;
        return request;
    }

    void serve(int fd) {
        Connection connection{fd};
        if (tls != nullptr) {
            connection.ssl = SSL_new(tls);
            SSL_set_fd(connection.ssl, fd);
            // When the handshake fails, for instance because the client rejects the certificate,
            // no request is recorded and the handler is not called.
            if (SSL_accept(connection.ssl) <= 0) {
                SSL_free(connection.ssl);
                close(fd);
                return;
            }
        }
        if (auto request = readRequest(connection)) {
            {
                const std::lock_guard guard(mutex);
                // Recorded before the handler and the delay, so a test can see a request whose
                // reply is still pending. The lock is released before the handler runs, which lets
                // the handler call `requests` without a deadlock.
                received.push_back(*request);
            }
            const ServerReply reply = handler(*request);
            // A stop during the delay skips the reply and goes straight to closing.
            if (sleepUnlessStopping(reply.delay)) {
                if (reply.raw) {
                    // Raw bytes go out exactly as given, without a status line or headers.
                    connection.writeAll(*reply.raw);
                } else {
                    std::string head = "HTTP/1.1 " + NumberText::integer(reply.status) + " Test\r\n";
                    for (const auto& [name, value] : reply.headers) {
                        head += name + ": " + value + "\r\n";
                    }
                    // A trickled reply promises far more than it sends, so the client keeps
                    // waiting: at one byte about every 20 ms, 100,000,000 bytes would take some 23
                    // days.
                    const size_t length = reply.trickle ? 100'000'000 : reply.body.size();
                    // A held reply gives no length, so the client can tell the end of the body
                    // only from the connection closing.
                    if (!reply.hold) {
                        head += "Content-Length: " + NumberText::integer(static_cast<int64_t>(length)) + "\r\n";
                    }
                    head += "Connection: close\r\n\r\n";
                    if (connection.writeAll(head) && connection.writeAll(reply.body) && reply.trickle) {
                        // Ends when the server stops or a write fails because the client has left.
                        while (sleepUnlessStopping(std::chrono::milliseconds(20)) && connection.writeAll("x")) {
                        }
                    }
                    // Keeps the connection open and silent until the client leaves or the server
                    // stops.
                    while (reply.hold && !stopping && !peerHasGone(fd)) {
                    }
                }
            }
        }
        if (connection.ssl != nullptr) {
            SSL_shutdown(connection.ssl);
            SSL_free(connection.ssl);
        }
        shutdown(fd, SHUT_RDWR);
        close(fd);
    }

    void acceptLoop() {
        while (!stopping) {
            pollfd p{listener, POLLIN, 0};
            // The 50 ms limit lets the loop notice `stopping` when no client connects.
            if (poll(&p, 1, 50) <= 0) {
                continue;
            }
            const int fd = accept(listener, nullptr, nullptr);
            if (fd < 0) {
                continue;
            }
            const std::lock_guard guard(mutex);
            // Finished workers stay in the list until the destructor joins them.
            workers.emplace_back([this, fd] { serve(fd); });
        }
    }
};

LocalHTTPServer::LocalHTTPServer(Handler handler, std::optional<TLSIdentity> tls)
    : impl_(std::make_unique<Impl>()) {
    impl_->handler = std::move(handler);
    if (tls) {
        impl_->tls = SSL_CTX_new(TLS_server_method());
        if (SSL_CTX_use_certificate_chain_file(impl_->tls, tls->certificate.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(impl_->tls, tls->key.c_str(), SSL_FILETYPE_PEM) != 1) {
            throw std::runtime_error("the test certificate could not be loaded");
        }
    }
    impl_->listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK); // never any other interface
    // Port 0 lets the system pick a free port, so servers can run side by side; `getsockname`
    // below reads back which one it was.
    address.sin_port = 0;
    if (bind(impl_->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(impl_->listener, 16) != 0) {
        throw std::runtime_error("the test server could not listen");
    }
    socklen_t size = sizeof address;
    getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    // Started last, because the loop uses the listener and the TLS context at once.
    impl_->acceptor = std::thread([this] { impl_->acceptLoop(); });
}

LocalHTTPServer::~LocalHTTPServer() {
    impl_->stopping = true;
    // Joined before the workers are collected, so no new one can be added behind the destructor's
    // back.
    impl_->acceptor.join();
    std::vector<std::thread> workers;
    {
        const std::lock_guard guard(impl_->mutex);
        // The threads are moved out and joined without the lock, since a worker may still need it
        // to record its request.
        workers.swap(impl_->workers);
    }
    for (auto& worker : workers) {
        worker.join();
    }
    // The listener and TLS context go last, after every thread that uses them has ended.
    close(impl_->listener);
    if (impl_->tls != nullptr) {
        SSL_CTX_free(impl_->tls);
    }
}

std::string LocalHTTPServer::url(std::string_view path, std::string_view host) const {
    // The path is appended as it stands, so it needs its own leading slash.
    return std::string(impl_->tls != nullptr ? "https" : "http") + "://" + std::string(host) + ":" +
           NumberText::integer(port_) + std::string(path);
}

std::vector<ReceivedRequest> LocalHTTPServer::requests() const {
    const std::lock_guard guard(impl_->mutex);
    return impl_->received;
}

TLSIdentity LocalHTTPServer::makeIdentity(const std::filesystem::path& folder) {
    TLSIdentity identity{folder / "cert.pem", folder / "key.pem"};
    // `-nodes` leaves the key unencrypted, so the server can load it without a password. The
    // folder must exist already. The alternative names matter because clients check the host
    // against them.
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost"
                                " -addext subjectAltName=DNS:localhost,DNS:api.localhost,IP:127.0.0.1"
                                " -keyout '" +
                                identity.key.string() + "' -out '" + identity.certificate.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("openssl could not make the test certificate");
    }
    return identity;
}

namespace {

// These deleters free the OpenSSL objects and close the files on every way out, including when
// `require` throws halfway.
struct KeyFree {
    void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
struct CertificateFree {
    void operator()(X509* certificate) const noexcept { X509_free(certificate); }
};
struct ExtensionFree {
    void operator()(X509_EXTENSION* extension) const noexcept { X509_EXTENSION_free(extension); }
};
struct FileClose {
    void operator()(FILE* file) const noexcept { std::fclose(file); }
};

void require(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("the test certificate could not be made: ") + what);
    }
}

void addExtension(X509* certificate, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is passed as both issuer and subject because it signs itself.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    const std::unique_ptr<X509_EXTENSION, ExtensionFree> extension(
        X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
    // `X509_add_ext` appends a copy, so the extension made here is still ours to free.
    require(extension != nullptr && X509_add_ext(certificate, extension.get(), -1) == 1, "extension");
}

} // namespace

TLSIdentity LocalHTTPServer::makeIdentity(const std::filesystem::path& folder, const CertificateOptions& options) {
    TLSIdentity identity{folder / "cert.pem", folder / "key.pem"};
    const std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
    require(key != nullptr, "key");
    const std::unique_ptr<X509, CertificateFree> certificate(X509_new());
    require(certificate != nullptr, "certificate");
    X509* cert = certificate.get();
    require(X509_set_version(cert, X509_VERSION_3) == 1, "version");
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Both counts are taken as seconds from now. A `validUntil` of -60 thus gives a certificate
    // that expired a minute ago, and a positive `validFrom` one that is not valid yet.
    X509_gmtime_adj(X509_getm_notBefore(cert), static_cast<long>(options.validFrom.count()));
    X509_gmtime_adj(X509_getm_notAfter(cert), static_cast<long>(options.validUntil.count()));
    require(X509_set_pubkey(cert, key.get()) == 1, "public key");
    X509_NAME* name = X509_get_subject_name(cert);
    const std::string common = options.dnsNames.empty() ? "test" : options.dnsNames.front();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common.c_str()), -1, -1,
                               0);
    // Issuer and subject are the same name, as a self-signed certificate needs. It is copied here,
    // so the common name must be added first.
    require(X509_set_issuer_name(cert, name) == 1, "issuer");
    std::string alternatives;
    for (const std::string& dns : options.dnsNames) {
        // The first entry has no comma: names "a" and "b" give "DNS:a,DNS:b", and addresses then
        // follow with the prefix "IP:".
        alternatives += (alternatives.empty() ? "DNS:" : ",DNS:") + dns;
    }
    for (const std::string& ip : options.ipAddresses) {
        alternatives += (alternatives.empty() ? "IP:" : ",IP:") + ip;
    }
    // Marked as an authority so that a client can be given this same certificate as its trusted
    // root.
    addExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
    if (!alternatives.empty()) {
        addExtension(cert, NID_subject_alt_name, alternatives);
    }
    // Signing comes last because the signature covers every field set above. The call returns the
    // signature's size, hence the test for more than 0.
    require(X509_sign(cert, key.get(), EVP_sha256()) > 0, "signature");

    // Both files are closed, and so flushed, when the function returns, before the caller can load
    // them.
    const std::unique_ptr<FILE, FileClose> keyFile(std::fopen(identity.key.c_str(), "w"));
    require(keyFile && PEM_write_PrivateKey(keyFile.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1,
            "key file");
    const std::unique_ptr<FILE, FileClose> certificateFile(std::fopen(identity.certificate.c_str(), "w"));
    require(certificateFile && PEM_write_X509(certificateFile.get(), cert) == 1, "certificate file");
    return identity;
}

ServerReply LocalHTTPServer::nameNotFound(const ReceivedRequest& request) {
    // Header: the query's id, then "a response, recursion desired and available, no such name",
    // the query's question count and no records; then the question as asked.
    const std::string& query = request.body;
    // A DNS header is 12 bytes, and the slices below rely on having them all.
    if (query.size() < 12) {
        return ServerReply{400};
    }
    std::string answer = query.substr(0, 2);
    answer += "\x81\x83";
    answer += query.substr(4, 2);
    answer += std::string(6, '\0');
    // The parts before this add up to 2 + 2 + 2 + 6 = 12 bytes, so the question starts at the same
    // offset as in the query.
    answer += query.substr(12);
    return ServerReply{200, {{"Content-Type", "application/dns-message"}}, answer};
}

// Sends the greeting as soon as a client connects, without reading anything, then closes. Clients
// are served one after another on the accept thread, so there are no workers to track.
GreetingServer::GreetingServer(std::string greeting)
    : greeting_(std::move(greeting)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 16) != 0) {
        throw std::runtime_error("the greeting server could not listen");
    }
    socklen_t size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    // Started once the listener and port are ready; the loop wakes every 50 ms to check
    // `stopping_`.
    acceptor_ = std::thread([this] {
        while (!stopping_) {
            pollfd p{listener_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) {
                continue;
            }
            const int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0) {
                continue;
            }
            (void)send(fd, greeting_.data(), greeting_.size(), MSG_NOSIGNAL);
            shutdown(fd, SHUT_RDWR);
            close(fd);
        }
    });
}

GreetingServer::~GreetingServer() {
    stopping_ = true;
    // Joined before the listener is closed, so the loop never polls a closed descriptor.
    acceptor_.join();
    close(listener_);
}

} // namespace tw::test
