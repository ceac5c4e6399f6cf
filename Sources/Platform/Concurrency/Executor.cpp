// Workers wait on one queue; the shared pool has four threads and lasts as long as the process.
#include "Concurrency/Executor.hpp"

namespace tw {

Executor& Executor::shared() {
    // Never destroyed: its workers live until the process ends. Joining them during the program's exit
    // would race the other exit-time cleanups, among them the crypto library's, which then no longer
    // frees the per-thread state of workers that used it.
    static Executor* const pool = new Executor(4);
    return *pool;
}

Executor::Executor(std::size_t threadCount) {
    try {
        threads_.reserve(threadCount);
        for (std::size_t i = 0; i < threadCount; ++i) {
            threads_.emplace_back([this] { run(); });
        }
    } catch (...) {
        // The destructor does not run for a half-built pool; the workers already started must be
        // stopped and joined here, or destroying their joinable threads ends the process.
        stop();
        throw;
    }
}

Executor::~Executor() {
    stop();
}

void Executor::stop() noexcept {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(queue_);
    }
    // Destroyed outside the lock: a job's captures may post from their destructors, which must find
    // the pool stopping rather than deadlock on its mutex.
    dropped.clear();
    wake_.notify_all();
    for (auto& thread : threads_) {
        thread.join();
    }
}

void Executor::post(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        queue_.push_back(std::move(fn));
    }
    wake_.notify_one();
}

void Executor::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) {
                return;
            }
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        try {
            job();
        } catch (...) {
            // A posted job has no one to report to; the pool itself must survive it.
        }
    }
}

} // namespace tw
