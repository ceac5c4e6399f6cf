// Tasks, task groups, cancellation and the shared executor.
#include "Concurrency/Executor.hpp"
#include "Concurrency/Generation.hpp"
#include "Concurrency/Task.hpp"
#include "Concurrency/TaskGroup.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace tw {
namespace {

using namespace std::chrono_literals;

// Generous bound used only to turn a deadlock into a failure; no test relies on how long anything takes.
constexpr auto deadlockGuard = 30s;

// A counter that threads can wait on, with a guard against waiting forever.
class Counter {
public:
    void add(int n = 1) {
        {
            std::lock_guard lock(mutex_);
            value_ += n;
        }
        changed_.notify_all();
    }
    int value() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    bool waitFor(int target) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, deadlockGuard, [&] { return value_ >= target; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int value_ = 0;
};

TEST(Task, ambientTokenIsScopedAndRestored) {
    EXPECT_FALSE(Task::isCancelled());
    EXPECT_NO_THROW(Task::checkCancellation());

    std::stop_source stopped;
    stopped.request_stop();
    std::stop_source live;
    withCancellationScope(live.get_token(), [&] {
        EXPECT_FALSE(Task::isCancelled());
        EXPECT_THROW(withCancellationScope(stopped.get_token(), [] { Task::checkCancellation(); }), CancellationError);
        // The outer token is back after the inner scope ended by an exception.
        EXPECT_FALSE(Task::isCancelled());
        live.request_stop();
        EXPECT_TRUE(Task::isCancelled());
    });
    EXPECT_FALSE(Task::isCancelled());
    EXPECT_EQ(withCancellationScope(std::stop_token{}, [] { return 42; }), 42);
}

TEST(Task, sleepHonoursCancellationBeforeAndDuringTheWait) {
    std::stop_source stopped;
    stopped.request_stop();
    // Already cancelled: even a zero or negative wait reports it.
    for (const double seconds : {0.0, -1.0, 3600.0}) {
        SCOPED_TRACE(seconds);
        EXPECT_THROW(withCancellationScope(stopped.get_token(), [&] { Task::sleep(seconds); }), CancellationError);
    }
    // Not cancelled: short waits simply return, with or without a scope.
    EXPECT_NO_THROW(Task::sleep(0.001));
    std::stop_source live;
    EXPECT_NO_THROW(withCancellationScope(live.get_token(), [] { Task::sleep(0.001); }));
}

TEST(Task, sleepWakesPromptlyWhenCancelled) {
    std::stop_source source;
    Counter entered;
    auto sleeper = std::async(std::launch::async, [&] {
        withCancellationScope(source.get_token(), [&] {
            entered.add();
            Task::sleep(3600);
        });
    });
    ASSERT_TRUE(entered.waitFor(1));
    source.request_stop();
    ASSERT_EQ(sleeper.wait_for(deadlockGuard), std::future_status::ready) << "an hour-long sleep did not wake";
    EXPECT_THROW(sleeper.get(), CancellationError);
}

TEST(TaskGroup, parentCancellationReachesChildrenAndGrandchildren) {
    std::stop_source parent;
    Counter sleeping;
    std::vector<std::exception_ptr> childErrors;
    std::vector<std::exception_ptr> grandchildErrors;
    auto run = std::async(std::launch::async, [&] {
        withCancellationScope(parent.get_token(), [&] {
            TaskGroup group;
            for (int i = 0; i < 3; ++i) {
                group.add([&] {
                    sleeping.add();
                    Task::sleep(3600);
                });
            }
            group.add([&] {
                TaskGroup nested;
                nested.add([&] {
                    sleeping.add();
                    Task::sleep(3600);
                });
                grandchildErrors = nested.waitAll();
            });
            childErrors = group.waitAll();
        });
    });
    ASSERT_TRUE(sleeping.waitFor(4));
    parent.request_stop();
    ASSERT_EQ(run.wait_for(deadlockGuard), std::future_status::ready);
    run.get();

    ASSERT_EQ(childErrors.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_THROW(std::rethrow_exception(childErrors[i]), CancellationError);
    }
    EXPECT_EQ(childErrors[3], nullptr); // it returned normally after its own group ended
    ASSERT_EQ(grandchildErrors.size(), 1u);
    EXPECT_THROW(std::rethrow_exception(grandchildErrors[0]), CancellationError);
}

TEST(TaskGroup, startsCancelledUnderAStoppedParentAndCancelAllSparesTheParent) {
    std::stop_source stopped;
    stopped.request_stop();
    withCancellationScope(stopped.get_token(), [] {
        TaskGroup group;
        EXPECT_TRUE(group.isCancelled());
        bool sawCancel = false;
        group.add([&] { sawCancel = Task::isCancelled(); });
        group.waitAll();
        EXPECT_TRUE(sawCancel);
    });

    std::stop_source live;
    withCancellationScope(live.get_token(), [&] {
        TaskGroup group;
        bool sawCancel = false;
        group.cancelAll();
        group.add([&] { sawCancel = Task::isCancelled(); });
        group.waitAll();
        EXPECT_TRUE(sawCancel);
        EXPECT_FALSE(Task::isCancelled());
        EXPECT_FALSE(live.stop_requested());
    });
}

TEST(TaskGroup, childExceptionsStayWithTheirChild) {
    TaskGroup group;
    group.add([] {});
    group.add([] { throw std::runtime_error("second"); });
    group.add([] {});
    const auto errors = group.waitAll();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], nullptr);
    EXPECT_THROW(std::rethrow_exception(errors[1]), std::runtime_error);
    EXPECT_EQ(errors[2], nullptr);
}

TEST(TaskGroup, waitAllReportsOnlyChildrenItJoinedWhileAnotherThreadAdds) {
    // Every child throws, so a null entry would be a child reported before it ended (and under
    // ThreadSanitizer its error is read while the child still writes it).
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        TaskGroup group;
        group.add([] { throw std::runtime_error("first"); });
        std::atomic<bool> go{false};
        std::thread outside([&] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            for (int i = 0; i < 20; ++i) {
                group.add([] { throw std::runtime_error("later"); });
            }
        });
        go = true;
        const auto partial = group.waitAll();
        outside.join();
        ASSERT_GE(partial.size(), 1u);
        for (const auto& error : partial) {
            EXPECT_NE(error, nullptr);
        }
        const auto all = group.waitAll();
        ASSERT_EQ(all.size(), 21u);
        for (const auto& error : all) {
            EXPECT_NE(error, nullptr);
        }
    }
}

TEST(TaskGroup, mapKeepsInputOrderWhenCompletionIsReversed) {
    const std::vector<int> inputs = {0, 1, 2, 3, 4, 5};
    const int last = static_cast<int>(inputs.size()) - 1;
    // Item i may finish only after item i + 1 has, so the last input finishes first.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> finished;
    const auto results = TaskGroup::map(inputs, inputs.size(), [&](const int& i) {
        std::unique_lock lock(mutex);
        const bool released = changed.wait_for(
            lock, deadlockGuard, [&] { return i == last || (!finished.empty() && finished.back() == i + 1); });
        if (!released) {
            throw std::runtime_error("never released");
        }
        finished.push_back(i);
        changed.notify_all();
        if (i == 2) {
            throw std::invalid_argument("item 2 fails");
        }
        return i * 10;
    });
    EXPECT_EQ(finished, (std::vector<int>{5, 4, 3, 2, 1, 0}));
    ASSERT_EQ(results.size(), inputs.size());
    for (int i = 0; i <= last; ++i) {
        SCOPED_TRACE(i);
        if (i == 2) {
            EXPECT_FALSE(results[i].hasValue());
            EXPECT_THROW(std::rethrow_exception(results[i].error()), std::invalid_argument);
        } else {
            EXPECT_EQ(results[i].value(), i * 10);
        }
    }
    EXPECT_TRUE(TaskGroup::map(std::vector<int>{}, 4, [](const int& i) { return i; }).empty());
}

TEST(TaskGroup, mapRunsExactlyUpToTheLimitAtOnce) {
    struct Case {
        std::size_t limit;
        int expectedPeak;
    };
    // Seven items: the limit holds exactly, 0 counts as 1, and a limit above the count runs them all together.
    for (const Case& c : {Case{4, 4}, Case{1, 1}, Case{0, 1}, Case{10, 7}}) {
        SCOPED_TRACE(c.limit);
        std::mutex mutex;
        std::condition_variable changed;
        int active = 0;
        int peak = 0;
        bool gateOpen = false;
        const std::vector<int> inputs = {1, 2, 3, 4, 5, 6, 7};
        const auto results = TaskGroup::map(inputs, c.limit, [&](const int& value) {
            std::unique_lock lock(mutex);
            peak = std::max(peak, ++active);
            // Hold the first wave until the expected number run together, so a pool that is too small
            // deadlocks (and fails on the guard) and one that is too large shows a higher peak.
            if (active == c.expectedPeak) {
                gateOpen = true;
                changed.notify_all();
            }
            const bool released = changed.wait_for(lock, deadlockGuard, [&] { return gateOpen; });
            --active;
            if (!released) {
                throw std::runtime_error("gate never opened");
            }
            return value;
        });
        EXPECT_EQ(peak, c.expectedPeak);
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            EXPECT_EQ(results[i].value(), inputs[i]);
        }
    }
}

TEST(Executor, submitCarriesResultsAndExceptions) {
    auto value = Executor::shared().submit([] { return std::string("done"); });
    auto failure = Executor::shared().submit([]() -> int { throw std::runtime_error("boom"); });
    EXPECT_EQ(value.get(), "done");
    EXPECT_THROW(failure.get(), std::runtime_error);

    // A posted job that throws does not take a worker down.
    Executor::shared().post([] { throw std::runtime_error("ignored"); });
    EXPECT_EQ(Executor::shared().submit([] { return 7; }).get(), 7);
}

TEST(Executor, destructionDropsQueuedWorkWhoseCapturesMayStillPost) {
    struct State {
        // Raw, because the job's captures reach it while it is being destroyed.
        Executor* pool = new Executor(1);
        std::promise<void> release;
        std::promise<void> destroyed;
        std::atomic<bool> lateJobRan{false};
    };
    // Posts from its destructor, as an object whose last owner is a queued job may do; it also lets the
    // busy worker go, so the pool can only finish once the dropped job has been destroyed.
    struct PostsWhenDestroyed {
        explicit PostsWhenDestroyed(std::shared_ptr<State> s)
            : state(std::move(s)) {}
        PostsWhenDestroyed(const PostsWhenDestroyed&) = delete;
        PostsWhenDestroyed& operator=(const PostsWhenDestroyed&) = delete;
        std::shared_ptr<State> state;
        ~PostsWhenDestroyed() {
            state->pool->post([s = state] { s->lateJobRan = true; });
            state->release.set_value();
        }
    };
    auto state = std::make_shared<State>();
    std::promise<void> busy;
    state->pool->post([&busy, released = state->release.get_future().share()] {
        busy.set_value();
        released.wait();
    });
    busy.get_future().wait();
    auto dropped = state->pool->submit([] { return 1; });
    {
        auto capture = std::make_shared<PostsWhenDestroyed>(state);
        state->pool->post([capture] {});
    }
    auto finished = state->destroyed.get_future();
    std::thread([state] {
        delete state->pool;
        state->destroyed.set_value();
    }).detach();
    ASSERT_EQ(finished.wait_for(deadlockGuard), std::future_status::ready) << "the pool deadlocked while stopping";
    EXPECT_THROW(dropped.get(), std::future_error);
    EXPECT_FALSE(state->lateJobRan);
}

TEST(Executor, sharedPoolRunsFourJobsAtOnce) {
    EXPECT_EQ(Executor::shared().threadCount(), 4u);
    Counter started;
    std::vector<std::future<bool>> jobs;
    for (int i = 0; i < 4; ++i) {
        jobs.push_back(Executor::shared().submit([&] {
            started.add();
            return started.waitFor(4);
        }));
    }
    for (auto& job : jobs) {
        EXPECT_TRUE(job.get());
    }
}

TEST(Generation, laterOperationWins) {
    Generation generation;
    const auto first = generation.next();
    const auto second = generation.next();
    // The first operation finishing after the second has started must not apply its result.
    EXPECT_FALSE(generation.isCurrent(first));
    EXPECT_TRUE(generation.isCurrent(second));

    // Numbers taken concurrently are all distinct, and only the last one handed out is current.
    std::mutex mutex;
    std::set<std::uint64_t> seen;
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < 1000; ++i) {
                    const auto g = generation.next();
                    std::lock_guard lock(mutex);
                    seen.insert(g);
                }
            });
        }
    }
    EXPECT_EQ(seen.size(), 4000u);
    EXPECT_TRUE(generation.isCurrent(*seen.rbegin()));
    EXPECT_FALSE(generation.isCurrent(*seen.begin()));
}

} // namespace
} // namespace tw
