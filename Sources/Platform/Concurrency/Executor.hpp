// A fixed pool of worker threads for work the GUI thread hands off; results come back through a future
// or through the caller's own posting mechanism.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace tw {

class Executor {
public:
    // The process-wide pool of four threads; it is never destroyed.
    static Executor& shared();

    explicit Executor(std::size_t threadCount);
    // Drops work that has not started, then waits for running work to end.
    ~Executor();
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;

    // Runs `fn` on a worker. An exception it throws is swallowed, never crossing into the pool.
    void post(std::function<void()> fn);

    // Runs `fn` on a worker; the future carries its result or its exception.
    template <class Fn> auto submit(Fn fn) -> std::future<std::invoke_result_t<Fn&>> {
        using Value = std::invoke_result_t<Fn&>;
        auto task = std::make_shared<std::packaged_task<Value()>>(std::move(fn));
        auto future = task->get_future();
        post([task] { (*task)(); });
        return future;
    }

    std::size_t threadCount() const noexcept { return threads_.size(); }

private:
    void run();
    // Stops accepting work, drops what has not started and joins every worker.
    void stop() noexcept;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace tw
