// The loopback redirect listener on POSIX sockets, poll(2) and an eventfd.
#include "LoopbackOAuthListener.hpp"

#include "Concurrency/Task.hpp"
#include "Foundation/NumberText.hpp"
#include "Foundation/Text.hpp"
#include "Support/MCP/MCPOAuthError.hpp"
#include "Support/MCP/OAuthRedirectRequest.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <stop_token>
#include <utility>
#include <vector>

namespace tw {

namespace {

using Clock = std::chrono::steady_clock;

// The answer is small; a browser that does not take it within this time does not get it.
constexpr auto answerBudget = std::chrono::seconds(5);
// A limit beyond a year is as good as none and keeps the clock arithmetic far from overflow.
constexpr double longestWait = 365.0 * 86400;

constexpr std::string_view unreadableRedirect = "the redirect could not be read";

constexpr std::string_view pagePrefix = "<!doctype html><meta charset=\"utf-8\">\n"
                                        "<title>Tallywick</title>\n"
                                        "<style>\n"
                                        "  body { font: 15px -apple-system, system-ui, sans-serif; color: #111; "
                                        "background: #fff;\n"
                                        "         display: grid; place-items: center; height: 100vh; margin: 0; }\n"
                                        "  @media (prefers-color-scheme: dark) { body { background: #131313; color: "
                                        "#eee; } }\n"
                                        "  p { max-width: 24rem; text-align: center; padding: 0 16px; }\n"
                                        "</style>\n"
                                        "<p>";
constexpr std::string_view successMessage = "Tallywick is connected. You can close this tab.";
constexpr std::string_view failureMessage = "Sign-in did not complete. Return to Tallywick and try again.";

enum class Readiness { ready, woken, timedOut };

// Waits until `fd` shows one of `events`, the wake descriptor (when given) is signalled, or the
// deadline passes. A signalled wake wins over a ready descriptor, so stop() is never overtaken.
Readiness waitFor(int fd, short events, int wakeFD, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        std::array<pollfd, 2> fds{pollfd{fd, events, 0}, pollfd{wakeFD, POLLIN, 0}};
        const nfds_t count = wakeFD >= 0 ? 2 : 1;
        const int result = ::poll(fds.data(), count, left > 0 ? static_cast<int>(std::min<long long>(left, 60000)) : 0);
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Readiness::woken; // poll itself failed: nothing more can be waited for
        }
        if (count == 2 && (fds[1].revents & POLLIN) != 0) {
            return Readiness::woken;
        }
        if ((fds[0].revents & (events | POLLERR | POLLHUP | POLLNVAL)) != 0) {
            return Readiness::ready;
        }
        if (left <= 0) {
            return Readiness::timedOut;
        }
    }
}

MCPOAuthError setUpFailure(std::string_view what, int error) {
    return MCPOAuthError::discoveryFailed(std::string(what) + " (errno " + NumberText::integer(error) + ")");
}

std::string response(bool connected) {
    std::string page(pagePrefix);
    page += connected ? successMessage : failureMessage;
    page += "</p>";
    return "HTTP/1.1 200 OK\r\n"
           "Content-Type: text/html; charset=utf-8\r\n"
           "Content-Length: " +
           NumberText::integer(static_cast<int64_t>(page.size())) +
           "\r\n"
           "Cache-Control: no-store\r\n"
           "Connection: close\r\n"
           "\r\n" +
           page;
}

// Sends what the browser will take within the answer's budget; a browser that went away only ends
// the sending (never the process: no SIGPIPE).
void sendAll(int fd, std::string_view bytes) {
    const auto deadline = Clock::now() + answerBudget;
    while (!bytes.empty()) {
        if (waitFor(fd, POLLOUT, -1, deadline) != Readiness::ready) {
            return;
        }
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;
        }
        if (sent <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

// As much of the page as the peer takes at once, for a connection that is being turned away: it must
// not hold up the others.
void sendWithoutWaiting(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

// Every character compared, whatever the first difference, so the time a refusal takes tells a
// local prober nothing about the state.
bool sameText(std::string_view received, std::string_view expected) {
    if (received.size() != expected.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        difference |= static_cast<unsigned char>(received[i] ^ expected[i]);
    }
    return difference == 0;
}

// Tells, as a request line streams in, whether it is "GET /callback" with the expected state, read
// as readOAuthRedirectRequest reads a whole line: words split at spaces, the target cut at "#",
// names and values percent-decoded leniently, the first "state" item counting even without a value.
// It holds only the word or query item at hand, and only as much of it as the redirect's own could
// take up, so a request line far beyond what is kept of it still says whose it is.
class RedirectLineScan {
public:
    enum class Verdict { open, redirect, other };

    explicit RedirectLineScan(std::string_view expectedState)
        : expected_(expectedState)
        // "state" with every letter percent-encoded, "=", and the state with every byte encoded.
        , itemLimit_(3 * 5 + 1 + 3 * expectedState.size()) {}

    Verdict take(std::string_view bytes) {
        for (const char c : bytes) {
            if (verdict_ != Verdict::open) {
                break;
            }
            if (afterReturn_) {
                afterReturn_ = false;
                if (c == '\n') {
                    endOfLine();
                    continue;
                }
                step('\r'); // a carriage return on its own is part of the line
                if (verdict_ != Verdict::open) {
                    break;
                }
            }
            if (c == '\r') {
                afterReturn_ = true;
            } else {
                step(c);
            }
        }
        return verdict_;
    }

    Verdict verdict() const noexcept { return verdict_; }

private:
    enum class Part { method, beforeTarget, path, query };

    static constexpr std::string_view callbackMethod = "GET";
    static constexpr std::string_view callbackPath = "/callback";

    void step(char c) {
        switch (part_) {
        case Part::method:
            begun_ = true;
            if (c == ' ') {
                if (!word_.empty()) {
                    decide(word_ == callbackMethod ? Verdict::open : Verdict::other);
                    part_ = Part::beforeTarget;
                    word_.clear();
                }
                return;
            }
            word_ += c;
            if (!callbackMethod.starts_with(word_)) {
                decide(Verdict::other);
            }
            return;
        case Part::beforeTarget:
            if (c == ' ') {
                return;
            }
            part_ = Part::path;
            [[fallthrough]];
        case Part::path:
            if (c == '?') {
                decide(detail::lenientlyPercentDecoded(word_) == callbackPath ? Verdict::open : Verdict::other);
                part_ = Part::query;
                word_.clear();
            } else if (c == ' ' || c == '#' || word_.size() == 3 * callbackPath.size()) {
                decide(Verdict::other); // no query, or a path longer than the callback's could be
            } else {
                word_ += c;
            }
            return;
        case Part::query:
            if (c == ' ' || c == '#') {
                endOfTarget();
            } else if (c == '&') {
                endOfItem();
            } else if (word_.size() < itemLimit_) {
                word_ += c;
            } else {
                cutShort_ = true;
            }
            return;
        }
    }

    void endOfLine() {
        if (!begun_) {
            return; // a blank line before the request line
        }
        endOfTarget();
    }

    void endOfTarget() {
        if (part_ == Part::query) {
            endOfItem();
        }
        decide(Verdict::other);
    }

    void endOfItem() {
        const std::size_t equals = word_.find('=');
        // A name cut short is longer than "state" could be encoded, whatever its value.
        if (equals == std::string::npos ? !cutShort_ && detail::lenientlyPercentDecoded(word_) == "state"
                                        : detail::lenientlyPercentDecoded(word_.substr(0, equals)) == "state") {
            // The first "state" decides, also when it has no value or one too long to be this one.
            decide(equals != std::string::npos && !cutShort_ &&
                           sameText(detail::lenientlyPercentDecoded(word_.substr(equals + 1)), expected_)
                       ? Verdict::redirect
                       : Verdict::other);
        }
        word_.clear();
        cutShort_ = false;
    }

    void decide(Verdict verdict) {
        if (verdict_ == Verdict::open) {
            verdict_ = verdict;
        }
    }

    std::string_view expected_;
    std::size_t itemLimit_;
    Part part_ = Part::method;
    // Whether the request line has begun: blank lines before it are passed over.
    bool begun_ = false;
    std::string word_;
    bool cutShort_ = false;
    bool afterReturn_ = false;
    Verdict verdict_ = Verdict::open;
};

// A descriptor closed when its owner goes, however it goes.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(Descriptor&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) {
                ::close(fd_);
            }
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const noexcept { return fd_; }

private:
    int fd_;
};

// What a connection's reads have come to: the end of its head, nothing more for now, its end, a
// request line beyond its bound once it is known whose it is, or a head beyond its bound.
enum class Progress { complete, more, closed, lineTooLong, tooLarge };

// One accepted connection while its request head comes in; closed when its handling ends, however
// it ends.
class Connection {
public:
    Connection(int fd, Clock::time_point deadline, std::string_view expectedState)
        : fd_(fd)
        , deadline_(deadline)
        , scan_(expectedState) {}

    int fd() const noexcept { return fd_.get(); }
    Clock::time_point deadline() const noexcept { return deadline_; }
    std::string_view requestLine() const noexcept { return head_.requestLine(); }

    // Whether its request is this sign-in's redirect: once its request line is in (or known to run
    // past its bound) with the path and the state, the line alone decides the sign-in.
    bool isThisSignIn() const noexcept {
        using Status = detail::OAuthRedirectHead::Status;
        return scan_.verdict() == RedirectLineScan::Verdict::redirect &&
               (!head_.requestLine().empty() || head_.status() == Status::lineTooLong);
    }

    // Reads what the peer has sent, until it has sent nothing more for now or its reads have come
    // to an end.
    Progress read() {
        using Status = detail::OAuthRedirectHead::Status;
        std::array<char, 16 * 1024> buffer{};
        for (;;) {
            const std::size_t room = detail::OAuthRedirectHead::headLimit - received_;
            if (room == 0) {
                return Progress::tooLarge; // a request line that never ended
            }
            const ssize_t got = ::recv(fd(), buffer.data(), std::min(buffer.size(), room), 0);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return Progress::more;
            }
            if (got <= 0) {
                return Progress::closed;
            }
            received_ += static_cast<std::size_t>(got);
            const std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
            scan_.take(bytes);
            switch (head_.status() == Status::more ? head_.take(bytes) : head_.status()) {
            case Status::more:
                continue;
            case Status::complete:
                return Progress::complete;
            case Status::tooLarge:
                return Progress::tooLarge;
            case Status::lineTooLong:
                // Not kept, but read on as far as it takes to tell whose redirect it is.
                if (scan_.verdict() != RedirectLineScan::Verdict::open) {
                    return Progress::lineTooLong;
                }
                continue;
            }
        }
    }

    // Set by the wait before each round of reads.
    bool readable = false;

private:
    Descriptor fd_;
    Clock::time_point deadline_;
    detail::OAuthRedirectHead head_;
    RedirectLineScan scan_;
    std::size_t received_ = 0;
};

} // namespace

LoopbackOAuthListener::LoopbackOAuthListener()
    : LoopbackOAuthListener(Limits{}) {}

LoopbackOAuthListener::LoopbackOAuthListener(Limits limits)
    : limits_(limits) {
    limits_.connections = std::max<std::size_t>(limits_.connections, 1);
    wakeFD_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFD_ < 0) {
        throw setUpFailure("could not create a local socket for sign-in", errno);
    }
    // Closes what set-up opened when a step fails, keeping that step's errno for the message.
    const auto fail = [this](std::string_view what) {
        const int error = errno;
        if (socketFD_ >= 0) {
            ::close(socketFD_);
        }
        ::close(wakeFD_);
        return setUpFailure(what, error);
    };
    // Non-blocking, so an accept after a connection that was reset in between cannot block.
    socketFD_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socketFD_ < 0) {
        throw fail("could not create a local socket for sign-in");
    }
    const int on = 1;
    ::setsockopt(socketFD_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(socketFD_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        throw fail("could not bind a loopback port for sign-in");
    }
    if (::listen(socketFD_, SOMAXCONN) != 0) {
        throw fail("could not listen on the loopback port");
    }
    socklen_t length = sizeof address;
    if (::getsockname(socketFD_, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ntohs(address.sin_port) == 0) {
        throw fail("could not read the loopback port number");
    }
    port_ = ntohs(address.sin_port);
}

LoopbackOAuthListener::~LoopbackOAuthListener() {
    stop();
    ::close(wakeFD_);
}

std::string LoopbackOAuthListener::redirectURI() const {
    return "http://127.0.0.1:" + NumberText::integer(port_) + "/callback";
}

void LoopbackOAuthListener::stop() {
    const std::lock_guard guard(lock_);
    if (finished_) {
        return;
    }
    finished_ = true;
    const uint64_t one = 1;
    // Never fails short of a counter overflow, and the counter is written once.
    [[maybe_unused]] const ssize_t written = ::write(wakeFD_, &one, sizeof one);
    if (!waiting_) {
        closeListening();
    }
}

void LoopbackOAuthListener::closeListening() {
    if (socketFD_ >= 0) {
        ::close(socketFD_);
        socketFD_ = -1;
    }
}

void LoopbackOAuthListener::endWait() {
    const std::lock_guard guard(lock_);
    waiting_ = false;
    finished_ = true;
    closeListening();
}

LoopbackOAuthListener::Callback LoopbackOAuthListener::waitForCallback(double timeout, std::string_view expectedState) {
    const double seconds = std::isnan(timeout) || timeout < 0 ? 0 : std::min(timeout, longestWait);
    const auto deadline = Clock::now() + std::chrono::ceil<Clock::duration>(std::chrono::duration<double>(seconds));
    int listening = -1;
    {
        const std::lock_guard guard(lock_);
        if (finished_) {
            throw MCPOAuthError::userCancelled();
        }
        waiting_ = true;
        listening = socketFD_;
    }
    // Declared before the cancellation hook, so the hook is gone (and done) before the wait ends.
    struct EndWait {
        LoopbackOAuthListener* listener;
        ~EndWait() { listener->endWait(); }
    } const endWait{this};
    const std::stop_callback onCancel(Task::currentToken(), [this] { stop(); });
    return acceptRedirect(listening, deadline, expectedState);
}

LoopbackOAuthListener::Callback LoopbackOAuthListener::acceptRedirect(int listening, Deadline deadline,
                                                                      std::string_view expectedState) {
    // Oldest first.
    std::vector<Connection> connections;
    std::vector<pollfd> fds;
    // What a connection's latest read means for the wait: the callback when it is this sign-in's
    // redirect and its head is done with, however it ended; a redirect beyond the bounds ends the
    // wait at once, since no later request can be it and waiting on would only end as "cancelled"
    // minutes later, for a reason the user never sees.
    const auto outcome = [&](Connection& connection, Progress progress,
                             Clock::time_point now) -> std::optional<Callback> {
        if (!connection.isThisSignIn()) {
            return std::nullopt;
        }
        if (progress == Progress::lineTooLong || progress == Progress::tooLarge) {
            sendWithoutWaiting(connection.fd(), response(false));
            throw MCPOAuthError::redirectTooLarge();
        }
        if (progress == Progress::more && now < connection.deadline()) {
            return std::nullopt;
        }
        const Callback callback = parse(connection.requestLine());
        sendAll(connection.fd(), response(callback.code.has_value()));
        return callback;
    };
    const auto turnAway = [&](std::size_t index, Progress progress) {
        if (progress != Progress::closed) {
            sendWithoutWaiting(connections[index].fd(), response(false));
        }
        connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(index));
    };
    for (;;) {
        // The wake descriptor first, so stop() wins over anything ready at the same moment.
        fds.assign({pollfd{wakeFD_, POLLIN, 0}, pollfd{listening, POLLIN, 0}});
        Deadline next = deadline;
        for (const Connection& connection : connections) {
            fds.push_back(pollfd{connection.fd(), POLLIN, 0});
            next = std::min(next, connection.deadline());
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
        const int result =
            ::poll(fds.data(), fds.size(), left > 0 ? static_cast<int>(std::min<long long>(left, 60000)) : 0);
        if (result < 0 && errno != EINTR) {
            throw MCPOAuthError::userCancelled(); // poll itself failed: nothing more can be waited for
        }
        if ((fds[0].revents & POLLIN) != 0) {
            throw MCPOAuthError::userCancelled();
        }
        constexpr short readyEvents = POLLIN | POLLERR | POLLHUP | POLLNVAL;
        for (std::size_t index = 0; index < connections.size(); ++index) {
            connections[index].readable = (fds[index + 2].revents & readyEvents) != 0;
        }
        // Every connection waiting to be accepted, a round's worth at a time so those already in
        // are read too; each is read at once, since a browser sends its request as it connects.
        if ((fds[1].revents & readyEvents) != 0) {
            for (std::size_t accepted = 0; accepted < limits_.connections; ++accepted) {
                sockaddr_in peer{};
                socklen_t peerLength = sizeof peer;
                const int fd =
                    ::accept4(listening, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd >= 0) {
                    connections.emplace_back(fd, std::min(deadline, Clock::now() + limits_.requestTime), expectedState);
                    connections.back().readable = true;
                    continue;
                }
                // A connection the peer gave up on between the poll and the accept is no reason to stop.
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED || errno == EINTR) {
                    break;
                }
                throw MCPOAuthError::userCancelled();
            }
        }
        const Clock::time_point now = Clock::now();
        for (std::size_t index = 0; index < connections.size();) {
            Connection& connection = connections[index];
            const Progress progress = connection.readable ? connection.read() : Progress::more;
            if (std::optional<Callback> callback = outcome(connection, progress, now)) {
                return *std::move(callback);
            }
            if (progress == Progress::more && now < connection.deadline()) {
                ++index;
            } else {
                turnAway(index, progress);
            }
        }
        // Beyond the connections held at once, the oldest that is not this sign-in's redirect makes
        // room: a browser sends its request whole as it connects, so the connections that have been
        // there longest are the ones that stay silent or trickle.
        while (connections.size() > limits_.connections) {
            const auto oldest = std::ranges::find_if(
                connections, [](const Connection& connection) { return !connection.isThisSignIn(); });
            if (oldest == connections.end()) {
                break;
            }
            turnAway(static_cast<std::size_t>(oldest - connections.begin()), Progress::more);
        }
        if (now >= deadline) {
            throw MCPOAuthError::userCancelled();
        }
    }
}

LoopbackOAuthListener::Callback LoopbackOAuthListener::parse(std::string_view requestText) {
    const std::optional<detail::OAuthRedirectRequest> request = detail::readOAuthRedirectRequest(requestText);
    if (!request || !request->readable) {
        return Callback{std::nullopt, std::nullopt, std::string(unreadableRedirect), std::nullopt};
    }
    return Callback{request->code, request->state, request->error, request->errorDescription};
}

} // namespace tw
