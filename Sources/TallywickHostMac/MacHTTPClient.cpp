// Requests on libcurl: one easy handle per thread, one share for connections and DNS,
// the host and scheme rules before every hop, and curl's failures turned into HTTPAPIError values.
#include "MacHTTPClient.hpp"

#include "Concurrency/Task.hpp"
#include "Foundation/Numeric.hpp"
#include "Foundation/Text.hpp"
#include "HostAPI/HostPolicy.hpp"
#include "Support/Model/TallywickVersion.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <map>
#include <mutex>
#include <utility>

namespace tw {

namespace {

std::mutex gTrustMutex;
std::optional<std::filesystem::path> gExtraTrust;

void initialiseCurlOnce() {
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // A peer that closes its end must give an error, never kill the process.
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)done;
}

struct CurlUrlFree {
    void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlFree>;

struct SlistFree {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistFree>;

struct EasyFree {
    void operator()(CURL* easy) const noexcept { curl_easy_cleanup(easy); }
};

// Reused by every request of the thread, so connections and TLS state live on between requests.
CURL* threadEasyHandle() {
    thread_local std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
    return easy.get();
}

bool hasControlBytes(std::string_view text) {
    for (const char c : text) {
        if (c == '\r' || c == '\n' || c == '\0') {
            return true;
        }
    }
    return false;
}

// An HTTP method is a token: letters, digits and a few marks, nothing that could end the line.
bool isToken(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        const bool ok = Text::isASCIIAlnum(static_cast<unsigned char>(c)) ||
                        std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::string stripBrackets(std::string host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        return host.substr(1, host.size() - 2);
    }
    return host;
}

bool hasHeader(const std::map<std::string, std::string>& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (Text::asciiLowercased(key) == Text::asciiLowercased(name)) {
            return true;
        }
    }
    return false;
}

std::string_view trimmedSpace(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

// What one transfer collects through curl's callbacks.
struct Transfer {
    std::map<std::string, std::string> headers;
    std::vector<uint8_t> body;
    bool tooLarge = false;
    bool cancelled = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->body.size() + bytes > MacHTTPClient::maximumBodyBytes) {
        transfer->tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    transfer->body.insert(transfer->body.end(), data, data + bytes);
    return bytes;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    const std::string_view line(data, bytes);
    if (line.starts_with("HTTP/")) {
        // Each status line starts a new response (1xx interim ones included); only the last counts.
        transfer->headers.clear();
        return bytes;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return bytes;
    }
    const std::string_view name = trimmedSpace(line.substr(0, colon));
    const std::string_view value = trimmedSpace(line.substr(colon + 1));
    if (name.empty() || !Text::isValidUTF8(name) || !Text::isValidUTF8(value)) {
        return bytes; // not text: left out
    }
    transfer->headers[std::string(name)] = std::string(value);
    return bytes;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(user);
    if (Task::isCancelled()) {
        transfer->cancelled = true;
        return 1;
    }
    return 0;
}

// Curl's wording, without the URL: error texts travel into logs and the user's view.
std::string describe(CURLcode code, const char* buffer, const URL& url) {
    std::string text = curl_easy_strerror(code);
    if (buffer != nullptr && buffer[0] != '\0') {
        text.append(": ").append(buffer);
    }
    for (const std::string& secretish : {url.absoluteString(), url.query().value_or("")}) {
        if (secretish.empty()) {
            continue;
        }
        for (auto at = text.find(secretish); at != std::string::npos; at = text.find(secretish)) {
            text.replace(at, secretish.size(), "<url>");
        }
    }
    return text;
}

// Ties the thread's handle to one client's share and one hop's URL for the life of the object.
class TiedToClient {
public:
    TiedToClient(CURL* easy, CURLSH* share, CURLU* url)
        : easy_(easy) {
        curl_easy_setopt(easy_, CURLOPT_SHARE, share);
        curl_easy_setopt(easy_, CURLOPT_CURLU, url);
    }
    ~TiedToClient() {
        curl_easy_setopt(easy_, CURLOPT_SHARE, nullptr);
        curl_easy_setopt(easy_, CURLOPT_CURLU, nullptr);
    }
    TiedToClient(const TiedToClient&) = delete;
    TiedToClient& operator=(const TiedToClient&) = delete;

private:
    CURL* easy_;
};

bool isRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

struct MacHTTPClient::Shared {
    CURLSH* share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<Shared*>(user)->locks.at(static_cast<size_t>(data)).lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<Shared*>(user)->locks.at(static_cast<size_t>(data)).unlock();
    }

    Shared() {
        share = curl_share_init();
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Shared::lock);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
        curl_share_setopt(share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        // TLS sessions stay with each thread's handle (whose own cache survives curl_easy_reset).
        // A shared one hands the same session object to handshakes on several threads at once,
        // which the TLS library changes while it resumes; the lock callbacks cover only the lookup.
    }
    ~Shared() { curl_share_cleanup(share); }
};

MacHTTPClient::MacHTTPClient(std::shared_ptr<const LoggerAPI> logger)
    : logger_(std::move(logger)) {
    initialiseCurlOnce();
    shared_ = std::make_unique<Shared>();
}

MacHTTPClient::~MacHTTPClient() = default;

bool MacHTTPClient::isAllowed(std::string_view host, const std::vector<std::string>& entries) {
    return detail::HostPolicy::isAllowed(host, entries);
}

HTTPResponse MacHTTPClient::send(const HTTPRequest& request, const std::vector<std::string>& allowedHosts) const {
    const std::vector<std::string> allowed = detail::HostPolicy::normalized(allowedHosts);
    if (auto refusal = detail::HostPolicy::refusal(request.url, allowed)) {
        throw std::move(*refusal);
    }
    for (const auto& [name, value] : request.headers) {
        if (hasControlBytes(name) || hasControlBytes(value)) {
            throw HTTPAPIError::transport("invalid header value");
        }
    }
    if (!isToken(request.method)) {
        throw HTTPAPIError::transport("invalid request method");
    }
    if (Task::isCancelled()) {
        throw HTTPAPIError::cancelled();
    }

    const double seconds =
        std::isfinite(request.timeout) && request.timeout > 0 ? request.timeout : HTTPRequest::defaultTimeout;
    // A limit past the clock's range is no limit at all: cut it to the range rather than let the
    // deadline wrap round into the past.
    const auto started = std::chrono::steady_clock::now();
    const auto room =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::time_point::max() - started);
    const auto deadline =
        started + std::min(std::chrono::milliseconds(std::max<int64_t>(1, saturatingInt64(seconds * 1000))), room);

    URL url = request.url;
    std::string method = request.method;
    std::optional<std::vector<uint8_t>> body = request.body;
    CURL* easy = threadEasyHandle();
    if (easy == nullptr) {
        throw HTTPAPIError::transport("the HTTP stack could not start");
    }

    for (int hop = 0;; ++hop) {
        // The host that was checked must be the host curl contacts: curl parses the text itself, and
        // the transfer is handed that very parse.
        CurlUrl target(curl_url());
        if (curl_url_set(target.get(), CURLUPART_URL, url.absoluteString().c_str(), 0) != CURLUE_OK) {
            throw HTTPAPIError::transport("the URL could not be used");
        }
        char* curlHost = nullptr;
        if (curl_url_get(target.get(), CURLUPART_HOST, &curlHost, CURLU_URLDECODE) != CURLUE_OK) {
            throw HTTPAPIError::hostNotAllowed(url.host().value_or(url.absoluteString()));
        }
        const std::string parsedHost = stripBrackets(curlHost);
        curl_free(curlHost);
        if (Text::asciiLowercased(parsedHost) != Text::asciiLowercased(url.host().value_or(""))) {
            throw HTTPAPIError::hostNotAllowed(url.host().value_or(url.absoluteString()));
        }

        curl_easy_reset(easy);
        Transfer transfer;
        std::array<char, CURL_ERROR_SIZE> errorBuffer{};
        HeaderList headers;
        auto addHeader = [&headers](const std::string& line) {
            curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
            if (grown == nullptr) {
                throw HTTPAPIError::transport("out of memory");
            }
            (void)headers.release();
            headers.reset(grown);
        };
        for (const auto& [name, value] : request.headers) {
            // "Name;" is curl's way to send a header with an empty value.
            addHeader(value.empty() ? name + ";" : name + ": " + value);
        }
        // Only the request's own headers go out: no implied content type or expectation.
        if (!hasHeader(request.headers, "Content-Type")) {
            addHeader("Content-Type:");
        }
        if (!hasHeader(request.headers, "Expect")) {
            addHeader("Expect:");
        }

        // Worked out before anything of this client is tied to the thread's handle, so giving up
        // here leaves the handle as clean as it was.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            throw HTTPAPIError::timedOut();
        }

        // The handle outlives this client: every way out of this hop unties it from the share and the
        // URL handle, or a later client on the thread would reach into this one once it is gone.
        const TiedToClient tied(easy, shared_->share, target.get());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Plain http is let through only because a loopback request never leaves the machine. A
        // proxy named by the environment would carry it, credentials in the clear, to its own host.
        if (detail::HostPolicy::isLoopback(Text::asciiLowercased(parsedHost))) {
            curl_easy_setopt(easy, CURLOPT_PROXY, "");
        }
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer.data());
        if (!hasHeader(request.headers, "User-Agent")) {
            curl_easy_setopt(easy, CURLOPT_USERAGENT, TallywickVersion::userAgent().c_str());
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &onProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
        {
            const std::lock_guard guard(gTrustMutex);
            if (gExtraTrust) {
                curl_easy_setopt(easy, CURLOPT_CAINFO, gExtraTrust->c_str());
            }
        }

        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));

        if (body || method == "POST") {
            const std::vector<uint8_t>& bytes = body ? *body : std::vector<uint8_t>{};
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
            curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS,
                             bytes.empty() ? "" : reinterpret_cast<const char*>(bytes.data()));
            if (method != "POST") {
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
            }
        } else if (method == "HEAD") {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else if (method != "GET") {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        }

        const CURLcode code = curl_easy_perform(easy);
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (code != CURLE_OK) {
            if (transfer.cancelled || code == CURLE_ABORTED_BY_CALLBACK) {
                throw HTTPAPIError::cancelled();
            }
            if (code == CURLE_OPERATION_TIMEDOUT) {
                throw HTTPAPIError::timedOut();
            }
            if (transfer.tooLarge) {
                throw HTTPAPIError::transport("the response was too large");
            }
            throw HTTPAPIError::transport(describe(code, errorBuffer.data(), url));
        }
        if (status < 100) {
            throw HTTPAPIError::transport("the response was not HTTP");
        }

        HTTPResponse response(status, std::move(transfer.headers), std::move(transfer.body));
        if (!isRedirect(status)) {
            return response;
        }
        const std::optional<std::string> location = response.header("Location");
        if (!location) {
            return response;
        }
        const std::optional<URL> next = url.resolving(*location);
        if (!next || detail::HostPolicy::refusal(*next, allowed)) {
            if (logger_) {
                logger_->warning("http", "refused a redirect to a host outside the provider allowlist");
            }
            return response;
        }
        if (hop + 1 > maximumRedirects) {
            throw HTTPAPIError::transport("too many redirects");
        }
        if ((status == 301 || status == 302 || status == 303) && method == "POST") {
            method = "GET";
            body.reset();
        }
        url = *next;
    }
}

namespace detail {

ExtraTrustedCertificate::ExtraTrustedCertificate(std::filesystem::path pemFile) {
    const std::lock_guard guard(gTrustMutex);
    gExtraTrust = std::move(pemFile);
}

ExtraTrustedCertificate::~ExtraTrustedCertificate() {
    const std::lock_guard guard(gTrustMutex);
    gExtraTrust.reset();
}

std::optional<std::filesystem::path> ExtraTrustedCertificate::current() {
    const std::lock_guard guard(gTrustMutex);
    return gExtraTrust;
}

} // namespace detail

} // namespace tw
