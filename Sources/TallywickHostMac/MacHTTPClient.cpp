// Requests on libcurl: one easy handle per thread, one share for connections and DNS,
// the host and scheme rules before every hop, and curl's failures turned into HTTPAPIError values.
#include "MacHTTPClient.hpp"

#include "Concurrency/Task.hpp"
#include "Foundation/Numeric.hpp"
#include "Foundation/Text.hpp"
#include "HostAPI/HostPolicy.hpp"
#include "Support/Model/TallywickVersion.hpp"
#include "TransportFailure.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <exception>
#include <map>
#include <mutex>
#include <span>
#include <utility>

namespace tw {

namespace {

std::mutex gTrustMutex;
std::optional<std::filesystem::path> gExtraTrust;
std::optional<std::string> gNameServer;

void initialiseCurlOnce() {
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // A peer that closes its end must give an error, never kill the process.
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)done;
}

struct CurlTextFree {
    void operator()(char* text) const noexcept { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextFree>;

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

struct ShareFree {
    void operator()(CURLSH* share) const noexcept { curl_share_cleanup(share); }
};

// Reused by every request of the thread, so connections and TLS state live on between requests.
CURL* threadEasyHandle() {
    thread_local std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
    return easy.get();
}

bool hasControlBytes(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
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

// What one transfer collects through curl's callbacks, and curl's own text when it fails.
struct Transfer {
    std::map<std::string, std::string> headers;
    std::vector<uint8_t> body;
    bool tooLarge = false;
    bool cancelled = false;
    std::array<char, CURL_ERROR_SIZE> errorBuffer{};
    // What a failed transfer leaves behind, for the sentence the user reads.
    detail::TransportFailure failure;

    // Set for a streamed send: the body of a response that is not a redirect goes to the reader.
    CURL* easy = nullptr;
    const HTTPAPI::BodyReader* reader = nullptr;
    // Known from the first body byte on: whether this response streams, and its status and headers.
    std::optional<bool> streams;
    HTTPResponse head;
    // The reader asked to stop, or threw.
    bool stopped = false;
    std::exception_ptr readerError;
};

bool isRedirect(int64_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Hands a piece to the reader; a redirect's body is collected instead, as it may be followed.
std::optional<size_t> streamed(Transfer& transfer, char* data, size_t bytes) {
    if (transfer.reader == nullptr || !*transfer.reader) {
        return std::nullopt;
    }
    if (!transfer.streams) {
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        transfer.streams = !isRedirect(status);
        transfer.head = HTTPResponse(status, transfer.headers, {});
    }
    if (!*transfer.streams) {
        return std::nullopt;
    }
    try {
        if ((*transfer.reader)(transfer.head,
                               std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data), bytes))) {
            return bytes;
        }
    } catch (...) {
        transfer.readerError = std::current_exception();
    }
    transfer.stopped = true;
    return CURL_WRITEFUNC_ERROR;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (const std::optional<size_t> taken = streamed(*transfer, data, bytes)) {
        return *taken;
    }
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

// Ties the thread's handle to one client's share and one hop's URL for the life of the object.
// Untying also resets the handle's options, so it keeps no pointer into the hop's header list,
// buffers or transfer once they are gone.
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
        curl_easy_reset(easy_);
    }
    TiedToClient(const TiedToClient&) = delete;
    TiedToClient& operator=(const TiedToClient&) = delete;

private:
    CURL* easy_;
};

// What changes from one hop of a request to the next when a redirect is followed.
struct Hop {
    URL url;
    std::string method;
    std::optional<std::vector<uint8_t>> body;
};

// The refusals that need no network: a host off the list or a scheme that is not allowed, a header
// that could split the request, a method that is not a token, a task already cancelled.
void checkRequest(const HTTPRequest& request, const std::vector<std::string>& allowed) {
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
}

// When the whole request, every redirect included, must be over.
std::chrono::steady_clock::time_point deadlineOf(const HTTPRequest& request) {
    const double seconds =
        std::isfinite(request.timeout) && request.timeout > 0 ? request.timeout : HTTPRequest::defaultTimeout;
    // A limit past the clock's range is no limit at all: cut it to the range rather than let the
    // deadline wrap round into the past.
    const auto started = std::chrono::steady_clock::now();
    const auto room =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::time_point::max() - started);
    return started + std::min(std::chrono::milliseconds(std::max<int64_t>(1, saturatingInt64(seconds * 1000))), room);
}

// One hop's URL as curl itself parses it, and the host of that parse.
struct Target {
    CurlUrl handle;
    std::string host;
};

// The host that was checked must be the host curl contacts: curl parses the text itself, and the
// transfer is handed that very parse.
Target parsedTarget(const URL& url) {
    Target target{CurlUrl(curl_url()), {}};
    if (!target.handle ||
        curl_url_set(target.handle.get(), CURLUPART_URL, url.absoluteString().c_str(), 0) != CURLUE_OK) {
        throw HTTPAPIError::transport("the URL could not be used");
    }
    char* host = nullptr;
    const CURLUcode got = curl_url_get(target.handle.get(), CURLUPART_HOST, &host, CURLU_URLDECODE);
    const CurlText owned(host);
    if (got != CURLUE_OK || owned == nullptr) {
        throw HTTPAPIError::hostNotAllowed(url.host().value_or(url.absoluteString()));
    }
    target.host = stripBrackets(owned.get());
    if (Text::asciiLowercased(target.host) != Text::asciiLowercased(url.host().value_or(""))) {
        throw HTTPAPIError::hostNotAllowed(url.host().value_or(url.absoluteString()));
    }
    return target;
}

void appendLine(HeaderList& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) {
        throw HTTPAPIError::transport("out of memory");
    }
    // On success the old head is part of the grown list, which now owns it.
    (void)list.release();
    list.reset(grown);
}

HeaderList headerLines(const HTTPRequest& request) {
    HeaderList lines;
    for (const auto& [name, value] : request.headers) {
        // "Name;" is curl's way to send a header with an empty value.
        appendLine(lines, value.empty() ? name + ";" : name + ": " + value);
    }
    // Only the request's own headers go out: no implied content type or expectation.
    if (!hasHeader(request.headers, "Content-Type")) {
        appendLine(lines, "Content-Type:");
    }
    if (!hasHeader(request.headers, "Expect")) {
        appendLine(lines, "Expect:");
    }
    return lines;
}

void setMethodAndBody(CURL* easy, const Hop& hop) {
    if (hop.body || hop.method == "POST") {
        const std::vector<uint8_t>& bytes = hop.body ? *hop.body : std::vector<uint8_t>{};
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS,
                         bytes.empty() ? "" : reinterpret_cast<const char*>(bytes.data()));
        if (hop.method != "POST") {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
        }
    } else if (hop.method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (hop.method != "GET") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
    }
}

// Every option of one hop on a handle already tied to the client and the hop's URL.
void prepareHop(CURL* easy, const HTTPRequest& request, const Hop& hop, const Target& target, const HeaderList& headers,
                Transfer& transfer, std::chrono::milliseconds left) {
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Plain http is let through only because a loopback request never leaves the machine. A
    // proxy named by the environment would carry it, credentials in the clear, to its own host.
    if (detail::HostPolicy::isLoopback(Text::asciiLowercased(target.host))) {
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
    }
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer.data());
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
        if (gNameServer) {
            curl_easy_setopt(easy, CURLOPT_DOH_URL, gNameServer->c_str());
        }
    }
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    setMethodAndBody(easy, hop);
}

// The response of a finished transfer, or the HTTPAPIError its failure stands for.
HTTPResponse responseOf(CURLcode code, long status, Transfer& transfer) {
    if (transfer.readerError) {
        std::rethrow_exception(transfer.readerError);
    }
    // A reader that has what it needs ends the transfer through a write error; that is its success.
    if (transfer.stopped && code == CURLE_WRITE_ERROR) {
        code = CURLE_OK;
    }
    if (code != CURLE_OK) {
        if (transfer.cancelled || code == CURLE_ABORTED_BY_CALLBACK) {
            throw HTTPAPIError::cancelled();
        }
        if (transfer.tooLarge && code != CURLE_OPERATION_TIMEDOUT) {
            throw HTTPAPIError::transport("the response was too large");
        }
        throw detail::transportError(transfer.failure);
    }
    if (status < 100) {
        throw HTTPAPIError::transport("the response was not HTTP");
    }
    return HTTPResponse(status, std::move(transfer.headers), std::move(transfer.body));
}

// One request and its response, without following a redirect.
HTTPResponse performHop(CURL* easy, CURLSH* share, const HTTPRequest& request, const Hop& hop,
                        std::chrono::steady_clock::time_point deadline, const HTTPAPI::BodyReader* reader) {
    const Target target = parsedTarget(hop.url);
    curl_easy_reset(easy);
    const HeaderList headers = headerLines(request);
    Transfer transfer;
    transfer.easy = easy;
    transfer.reader = reader;

    // Worked out before anything of this client is tied to the thread's handle, so giving up
    // here leaves the handle as clean as it was.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
        throw HTTPAPIError::timedOut();
    }

    // The handle outlives this client: every way out of this hop unties it from the share and the
    // URL handle, or a later client on the thread would reach into this one once it is gone. Declared
    // after everything the handle is pointed at, so it is untied before any of that is freed.
    const TiedToClient tied(easy, share, target.handle.get());
    prepareHop(easy, request, hop, target, headers, transfer, left);
    const CURLcode code = curl_easy_perform(easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (code != CURLE_OK) {
        transfer.failure = {static_cast<int>(code), 0, 0, target.host};
        curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &transfer.failure.osErrno);
        curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &transfer.failure.verifyResult);
    }
    return responseOf(code, status, transfer);
}

// The hop a redirect leads to; absent when the response is not one to follow. A redirect off the
// allow-list (or to plain http off loopback) is not followed: its own response is the answer.
std::optional<Hop> redirectedHop(const HTTPResponse& response, const Hop& hop, const std::vector<std::string>& allowed,
                                 const LoggerAPI* logger) {
    if (!isRedirect(response.statusCode)) {
        return std::nullopt;
    }
    const std::optional<std::string> location = response.header("Location");
    if (!location) {
        return std::nullopt;
    }
    std::optional<URL> next = hop.url.resolving(*location);
    if (!next || detail::HostPolicy::refusal(*next, allowed)) {
        if (logger != nullptr) {
            logger->warning("http", "refused a redirect to a host outside the provider allowlist");
        }
        return std::nullopt;
    }
    Hop redirected{std::move(*next), hop.method, hop.body};
    const int64_t status = response.statusCode;
    if ((status == 301 || status == 302 || status == 303) && hop.method == "POST") {
        redirected.method = "GET";
        redirected.body.reset();
    }
    return redirected;
}

} // namespace

struct MacHTTPClient::Shared {
    // Declared before the share, so they outlive it: its cleanup still takes and releases them.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
    std::unique_ptr<CURLSH, ShareFree> share;

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<Shared*>(user)->locks.at(static_cast<size_t>(data)).lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<Shared*>(user)->locks.at(static_cast<size_t>(data)).unlock();
    }

    Shared()
        : share(curl_share_init()) {
        curl_share_setopt(share.get(), CURLSHOPT_LOCKFUNC, &Shared::lock);
        curl_share_setopt(share.get(), CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
        curl_share_setopt(share.get(), CURLSHOPT_USERDATA, this);
        curl_share_setopt(share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        // TLS sessions stay with each thread's handle (whose own cache survives curl_easy_reset).
        // A shared one hands the same session object to handshakes on several threads at once,
        // which the TLS library changes while it resumes; the lock callbacks cover only the lookup.
    }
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
    return exchange(request, allowedHosts, nullptr);
}

HTTPResponse MacHTTPClient::sendStreaming(const HTTPRequest& request, const std::vector<std::string>& allowedHosts,
                                          const BodyReader& reader) const {
    HTTPResponse response = exchange(request, allowedHosts, &reader);
    // A redirect that was not followed is the answer, and its body was collected.
    std::vector<uint8_t> body = std::exchange(response.body, {});
    if (!body.empty() && reader) {
        reader(response, body);
    }
    return response;
}

HTTPResponse MacHTTPClient::exchange(const HTTPRequest& request, const std::vector<std::string>& allowedHosts,
                                     const BodyReader* reader) const {
    const std::vector<std::string> allowed = detail::HostPolicy::normalized(allowedHosts);
    checkRequest(request, allowed);
    const auto deadline = deadlineOf(request);
    CURL* easy = threadEasyHandle();
    if (easy == nullptr) {
        throw HTTPAPIError::transport("the HTTP stack could not start");
    }
    Hop hop{request.url, request.method, request.body};
    for (int redirects = 0;; ++redirects) {
        HTTPResponse response = performHop(easy, shared_->share.get(), request, hop, deadline, reader);
        std::optional<Hop> next = redirectedHop(response, hop, allowed, logger_.get());
        if (!next) {
            return response;
        }
        if (redirects + 1 > maximumRedirects) {
            throw HTTPAPIError::transport("too many redirects");
        }
        hop = std::move(*next);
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

NameServerOverride::NameServerOverride(std::string dohURL) {
    const std::lock_guard guard(gTrustMutex);
    gNameServer = std::move(dohURL);
}

NameServerOverride::~NameServerOverride() {
    const std::lock_guard guard(gTrustMutex);
    gNameServer.reset();
}

} // namespace detail

} // namespace tw
