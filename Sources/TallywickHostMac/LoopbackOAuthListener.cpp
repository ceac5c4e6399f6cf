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

// One accepted connection while its request head comes in; closed when its handling ends, however
// it ends.
class Connection {
public:
    Connection(int fd, Clock::time_point deadline)
        : fd_(fd)
        , deadline_(deadline) {}
    ~Connection() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Connection(Connection&& other) noexcept
        : fd_(std::exchange(other.fd_, -1))
        , deadline_(other.deadline_)
        , head_(std::move(other.head_)) {}
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) {
                ::close(fd_);
            }
            fd_ = std::exchange(other.fd_, -1);
            deadline_ = other.deadline_;
            head_ = std::move(other.head_);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int fd() const { return fd_; }
    Clock::time_point deadline() const { return deadline_; }
    detail::OAuthRedirectHead& head() { return head_; }

private:
    int fd_;
    Clock::time_point deadline_;
    detail::OAuthRedirectHead head_;
};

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

// What one readable connection gave: the end of its head, nothing yet, its end, a request to turn
// away, or a head that went past the bound with its request line read.
enum class Progress { complete, more, closed, refused, tooLarge };

Progress readSome(Connection& connection) {
    using Status = detail::OAuthRedirectHead::Status;
    std::array<char, 16 * 1024> buffer{};
    for (;;) {
        detail::OAuthRedirectHead& head = connection.head();
        const ssize_t received = ::recv(connection.fd(), buffer.data(), std::min(buffer.size(), head.room()), 0);
        if (received < 0 && errno == EINTR) {
            continue;
        }
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return Progress::more;
        }
        if (received <= 0) {
            return Progress::closed;
        }
        switch (head.take(std::string_view(buffer.data(), static_cast<std::size_t>(received)))) {
        case Status::more:
            continue;
        case Status::complete:
            return Progress::complete;
        case Status::lineTooLong:
            return Progress::refused;
        case Status::tooLarge:
            return Progress::tooLarge;
        }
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
    if (::listen(socketFD_, 1) != 0) {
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
    std::vector<Connection> connections;
    std::vector<pollfd> fds;
    for (;;) {
        // The wake descriptor first, so stop() wins over anything ready at the same moment; the
        // listening socket only while there is room for one more connection.
        const bool room = connections.size() < limits_.connections;
        fds.assign({pollfd{wakeFD_, POLLIN, 0}, pollfd{room ? listening : -1, POLLIN, 0}});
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
        if ((fds[0].revents & POLLIN) != 0 || Clock::now() >= deadline) {
            throw MCPOAuthError::userCancelled();
        }
        // Each ready connection in turn; the redirect ends the wait, any other request its connection.
        for (std::size_t index = 0; index < connections.size();) {
            Connection& connection = connections[index];
            const short events = fds[index + 2].revents;
            Progress progress = Progress::more;
            if ((events & (POLLIN | POLLERR | POLLHUP | POLLNVAL)) != 0) {
                progress = readSome(connection);
            }
            if (progress == Progress::more && Clock::now() >= connection.deadline()) {
                progress = Progress::refused;
            }
            const std::string_view requestLine = connection.head().requestLine();
            if (progress == Progress::complete && isRedirect(requestLine, expectedState)) {
                const Callback callback = parse(requestLine);
                sendAll(connection.fd(), response(callback.code.has_value()));
                return callback;
            }
            if (progress == Progress::tooLarge && isRedirect(requestLine, expectedState)) {
                // This sign-in's own redirect, but with a head beyond any browser's: no later request
                // can be it, and waiting on would only end as "cancelled" minutes later, for a reason
                // the user never sees.
                sendWithoutWaiting(connection.fd(), response(false));
                throw MCPOAuthError::redirectTooLarge();
            }
            if (progress == Progress::more) {
                ++index;
                continue;
            }
            if (progress != Progress::closed) {
                sendWithoutWaiting(connection.fd(), response(false));
            }
            connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(index));
            fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(index) + 2);
        }
        if ((fds[1].revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL)) != 0) {
            while (connections.size() < limits_.connections) {
                sockaddr_in peer{};
                socklen_t peerLength = sizeof peer;
                const int accepted =
                    ::accept4(listening, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (accepted >= 0) {
                    connections.emplace_back(accepted, std::min(deadline, Clock::now() + limits_.requestTime));
                    continue;
                }
                // A connection the peer gave up on between the poll and the accept is no reason to stop.
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED || errno == EINTR) {
                    break;
                }
                throw MCPOAuthError::userCancelled();
            }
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

bool LoopbackOAuthListener::isRedirect(std::string_view requestText, std::string_view expectedState) {
    // The state alone says whose redirect this is: one that matches ends the wait even when the rest
    // of its query cannot be taken in, so the server's refusal is never waited out.
    const std::optional<detail::OAuthRedirectRequest> request = detail::readOAuthRedirectRequest(requestText);
    return request && request->method == "GET" && request->path == "/callback" && request->state &&
           sameText(*request->state, expectedState);
}

} // namespace tw
