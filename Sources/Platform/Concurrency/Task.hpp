// Cooperative cancellation for blocking work: each thread carries an ambient stop token, so deep calls
// (HTTP transfers, key derivation, sleeps) can notice cancellation without a token in every signature.
#pragma once

#include "Foundation/Error.hpp"

#include <stop_token>
#include <type_traits>
#include <utility>

namespace tw {

// Thrown by checkCancellation() and by an interrupted sleep.
class CancellationError : public MessageError {
public:
    CancellationError()
        : MessageError("The operation was cancelled.") {}
};

class Task {
public:
    // True once stop has been requested on the calling thread's ambient token.
    static bool isCancelled() noexcept;
    // Throws CancellationError when isCancelled().
    static void checkCancellation();
    // Waits for `seconds` (negative or NaN counts as 0), waking at once when the ambient token is stopped;
    // throws CancellationError when cancelled before or during the wait.
    static void sleep(double seconds);
    // The ambient token of the calling thread; a token with no stop state when no scope is installed.
    static std::stop_token currentToken() noexcept;
};

namespace detail {

// Installs a token as the calling thread's ambient token and restores the previous one when it ends.
class AmbientTokenScope {
public:
    explicit AmbientTokenScope(std::stop_token token) noexcept;
    ~AmbientTokenScope();
    AmbientTokenScope(const AmbientTokenScope&) = delete;
    AmbientTokenScope& operator=(const AmbientTokenScope&) = delete;

private:
    std::stop_token previous_;
};

} // namespace detail

// Runs `fn` with `token` as the ambient token of the calling thread and returns what it returns. The token
// replaces the outer one for the duration of the call (it does not combine with it), so a caller can run work
// under its own cancellation; the outer token is back in place afterwards, also when `fn` throws.
template <class Fn> decltype(auto) withCancellationScope(std::stop_token token, Fn&& fn) {
    detail::AmbientTokenScope scope(std::move(token));
    return std::forward<Fn>(fn)();
}

} // namespace tw
