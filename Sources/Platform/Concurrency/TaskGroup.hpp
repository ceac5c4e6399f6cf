// A bounded set of child threads that inherit the creating thread's cancellation: stopping the parent's
// ambient token (or calling cancelAll) stops every child's ambient token. Children never let an exception
// escape their thread; what they throw is kept for the caller.
#pragma once

#include "Concurrency/Task.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tw {

class TaskGroup {
public:
    // What one child produced: its value, or the exception it threw.
    template <class T> class Result {
    public:
        explicit Result(T value)
            : state_(std::move(value)) {}
        explicit Result(std::exception_ptr error)
            : state_(std::move(error)) {}

        bool hasValue() const noexcept { return state_.index() == 0; }
        // The value; rethrows the child's exception when it failed.
        T& value() & {
            rethrowIfFailed();
            return std::get<0>(state_);
        }
        const T& value() const& {
            rethrowIfFailed();
            return std::get<0>(state_);
        }
        T&& value() && {
            rethrowIfFailed();
            return std::get<0>(std::move(state_));
        }
        // The child's exception, or null when it succeeded.
        std::exception_ptr error() const noexcept { return hasValue() ? nullptr : std::get<1>(state_); }

    private:
        void rethrowIfFailed() const {
            if (!hasValue()) {
                std::rethrow_exception(std::get<1>(state_));
            }
        }
        std::variant<T, std::exception_ptr> state_;
    };

    // Links the group to the calling thread's ambient token as it is now.
    TaskGroup();
    // Waits for every child. When the group is left by an exception the children are cancelled first.
    ~TaskGroup();
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    // Starts `fn` on a new thread whose ambient token is the group's. Safe to call from any thread, children
    // included. Returns the child's index in the order of add() calls.
    std::size_t add(std::function<void()> fn);
    // Joins every child started so far (and any they add meanwhile). The result holds, per joined child in add
    // order, the exception it threw or null; a child another thread adds after the last join is left out.
    std::vector<std::exception_ptr> waitAll();
    // Requests stop for all children, present and future; the parent's token is not touched.
    void cancelAll() noexcept;
    bool isCancelled() const noexcept;

    // Runs fn(input) for every input on child threads, at most `maxConcurrent` at once (values below 1 count
    // as 1), and returns one Result per input in input order, whatever order they finish in. Fewer workers
    // run when the system refuses more threads; std::system_error only when it refuses the first.
    template <class Input, class Fn>
    static auto map(const std::vector<Input>& inputs, std::size_t maxConcurrent, Fn fn)
        -> std::vector<Result<std::invoke_result_t<Fn&, const Input&>>>;

private:
    struct Child {
        std::jthread thread;
        std::exception_ptr error;
    };

    std::stop_source source_;
    std::optional<std::stop_callback<std::function<void()>>> parentLink_;
    int uncaughtAtStart_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Child>> children_;
};

template <class Input, class Fn>
auto TaskGroup::map(const std::vector<Input>& inputs, std::size_t maxConcurrent, Fn fn)
    -> std::vector<Result<std::invoke_result_t<Fn&, const Input&>>> {
    using Value = std::invoke_result_t<Fn&, const Input&>;
    static_assert(!std::is_void_v<Value>, "TaskGroup::map needs a function that returns a value");

    std::vector<std::optional<Result<Value>>> slots(inputs.size());
    const std::size_t workers = std::min(std::max<std::size_t>(maxConcurrent, 1), inputs.size());
    std::atomic<std::size_t> nextIndex{0};
    {
        TaskGroup group;
        // A fixed number of workers each take the next unclaimed input, so no more than `workers` inputs
        // are ever in progress and no thread is started per input.
        for (std::size_t w = 0; w < workers; ++w) {
            try {
                group.add([&] {
                    for (std::size_t i = nextIndex.fetch_add(1); i < inputs.size(); i = nextIndex.fetch_add(1)) {
                        try {
                            slots[i].emplace(fn(inputs[i]));
                        } catch (...) {
                            slots[i].emplace(std::current_exception());
                        }
                    }
                });
            } catch (const std::system_error&) {
                // The system refused another thread: the workers already running take every input.
                if (w == 0) {
                    throw;
                }
                break;
            }
        }
        group.waitAll();
    }
    std::vector<Result<Value>> results;
    results.reserve(slots.size());
    for (auto& slot : slots) {
        results.push_back(std::move(*slot));
    }
    return results;
}

} // namespace tw
