// Catches the browser's redirect at the end of an OAuth sign-in, on POSIX sockets: a listener on
// 127.0.0.1 at a port the kernel picks, the query values of the redirect's request line, a small
// HTML answer, and everything closed. One listener serves one sign-in.
//
// Anything on the machine can connect to the port, and browsers open connections they never use,
// so the listener accepts every connection as it comes and reads them all side by side, each until
// the end of its request head (its request line kept, its header lines only read past), until the
// one request that is the redirect of this sign-in arrives: "GET /callback" with the sign-in's
// state. Every other connection gets the failure page and is closed; one that stays silent or
// trickles is closed when its own time is up, or sooner when newer connections need its place, so
// no number of them keeps the browser's request waiting. Once a request line is this sign-in's
// redirect, it alone decides the sign-in: the rest of its head is read only so that the browser
// takes the answer cleanly, and however slowly it comes, or whether it comes at all, holds nothing
// back.
//
// The wait blocks the calling worker thread, but never past its time limit: every blocking step
// polls the socket together with a wake descriptor, so stop() from any thread, the time limit and
// the cancellation of the calling task all end it at once, as userCancelled. The listening socket
// is closed exactly once, by whichever of the wait and stop() finishes the listener while the other
// no longer uses it, so its descriptor number can never be closed twice or reused under a poll.
// Every descriptor is close-on-exec, so a browser started during the wait cannot hold the port.
#pragma once

#include "Support/MCP/OAuthRedirectRequest.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

class LoopbackOAuthListener final {
public:
    // The query values of the redirect, each percent-decoded where "%XX" decodes and otherwise as
    // sent (browsers leave brackets, braces and the like unescaped).
    struct Callback {
        std::optional<std::string> code;             // "code"
        std::optional<std::string> state;            // "state"
        std::optional<std::string> error;            // "error", or "the redirect could not be read"
        std::optional<std::string> errorDescription; // "error_description"

        bool operator==(const Callback&) const = default;
    };

    struct Limits {
        // How long one connection may take to send its request head.
        std::chrono::milliseconds requestTime{10'000};
        // Connections held and read at the same time. Every connection is accepted as it comes;
        // beyond this many, the oldest that is not this sign-in's redirect is turned away.
        std::size_t connections = 64;
    };

    // The most bytes of a request line, and of a whole request head. Browsers send every cookie set
    // for 127.0.0.1, whatever the port, so a head can be far longer than its request line; only the
    // line is kept, the header lines are read past.
    static constexpr std::size_t requestLineLimit = detail::OAuthRedirectHead::lineLimit;
    static constexpr std::size_t requestHeadLimit = detail::OAuthRedirectHead::headLimit;

    // Listens on 127.0.0.1. Throws MCPOAuthError::discoveryFailed with the step and errno when the
    // socket cannot be made, bound, listened on or asked for its port; then nothing stays open.
    LoopbackOAuthListener();
    explicit LoopbackOAuthListener(Limits limits);
    // Stops the listener. Destroy it only after any waitForCallback has returned.
    ~LoopbackOAuthListener();
    LoopbackOAuthListener(const LoopbackOAuthListener&) = delete;
    LoopbackOAuthListener& operator=(const LoopbackOAuthListener&) = delete;

    // The bound port, never 0.
    uint16_t port() const noexcept { return port_; }
    // "http://127.0.0.1:<port>/callback"
    std::string redirectURI() const;

    // Waits up to `timeout` seconds (a negative or NaN limit counts as 0) for the redirect: a request
    // whose request line is "GET /callback" with `expectedState` as its "state". Its head is read
    // until its blank line within Limits::requestTime, the whole head at most requestHeadLimit
    // bytes. Answers it the success page when it carried a code and the failure page otherwise, and
    // returns its values (the error "the redirect could not be read" when its query holds a value
    // that is not UTF-8); a head whose rest is still coming when its own time or the wait's is up,
    // or whose connection ends before its blank line, is answered as far as the browser still
    // listens and returns the same. The redirect with a request line beyond requestLineLimit, or a
    // head beyond requestHeadLimit, gets the failure page and ends the wait at once with
    // MCPOAuthError::redirectTooLarge. Any other request, and a connection whose request line is not
    // in when its time is up or when it closes, get the failure page (as far as they still listen)
    // and are closed, and the wait goes on. Throws MCPOAuthError::userCancelled when the time limit
    // passes, stop() is called or the calling task is cancelled before the redirect arrived, or when
    // the listener was already finished (also by an earlier wait). Finishes the listener.
    Callback waitForCallback(double timeout, std::string_view expectedState);

    // Finishes the listener unless it is finished already: a pending wait ends with userCancelled and
    // the listening socket is closed. Safe to call any number of times, from any thread.
    void stop();

private:
    using Deadline = std::chrono::steady_clock::time_point;

    Callback acceptRedirect(int listening, Deadline deadline, std::string_view expectedState);
    // The Callback of a request line: its values, or the error "the redirect could not be read" when
    // it has no target or a value is not UTF-8. Never throws.
    static Callback parse(std::string_view requestText);
    // Called with the lock held.
    void closeListening();
    void endWait();

    int socketFD_ = -1;
    // Readable once the listener is finished; every blocking step polls it.
    int wakeFD_ = -1;
    std::mutex lock_;
    bool finished_ = false;
    // A wait is using the listening socket, so the wait, not stop(), closes it.
    bool waiting_ = false;
    uint16_t port_ = 0;
    Limits limits_;
};

} // namespace tw
