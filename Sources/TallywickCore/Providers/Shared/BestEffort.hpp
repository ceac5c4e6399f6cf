// Side reads whose failure only costs a detail (a second page, an overview figure) must still never
// swallow cancellation: a cancelled refresh has to stop, not carry on without the figure.
#pragma once

#include "Concurrency/Task.hpp"
#include "HostAPI/HTTPAPIError.hpp"

#include <optional>
#include <type_traits>

namespace tw::detail {

template <class T> struct BestEffortValue { using type = std::optional<T>; };
template <class T> struct BestEffortValue<std::optional<T>> { using type = std::optional<T>; };

// fn()'s value, or absent when fn throws anything but a cancellation. A function that already
// answers an optional gives that optional. Rethrows CancellationError and HTTPAPIError::cancelled,
// turns any failure met after stop was requested into CancellationError, and checks cancellation
// once more after fn returns, so a read that ignored the stop request cannot hide it.
template <class Fn>
auto bestEffort(Fn&& fn) -> typename BestEffortValue<std::decay_t<std::invoke_result_t<Fn&>>>::type {
    using Result = typename BestEffortValue<std::decay_t<std::invoke_result_t<Fn&>>>::type;
    Result result;
    try {
        result = fn();
    } catch (const CancellationError&) {
        throw;
    } catch (const HTTPAPIError& error) {
        if (error.isCancelled()) {
            throw;
        }
        Task::checkCancellation();
        return std::nullopt;
    } catch (...) {
        Task::checkCancellation();
        return std::nullopt;
    }
    Task::checkCancellation();
    return result;
}

} // namespace tw::detail
