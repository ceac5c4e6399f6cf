// Children share one stop source; a callback on the parent's token forwards its stop to that source.
#include "Concurrency/TaskGroup.hpp"

namespace tw {

TaskGroup::TaskGroup()
    : uncaughtAtStart_(std::uncaught_exceptions()) {
    const std::stop_token parent = Task::currentToken();
    if (parent.stop_possible()) {
        // Runs at once when the parent is already stopped, so a group made late starts cancelled.
        parentLink_.emplace(parent, std::function<void()>([this] { source_.request_stop(); }));
    }
}

TaskGroup::~TaskGroup() {
    if (std::uncaught_exceptions() > uncaughtAtStart_) {
        cancelAll();
    }
    waitAll();
    // Unlink before the source goes away, so a late parent stop cannot touch a destroyed group.
    parentLink_.reset();
}

std::size_t TaskGroup::add(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    Child* slot = children_.emplace_back(std::make_unique<Child>()).get();
    const std::stop_token token = source_.get_token();
    // The slot is owned by the group and outlives the thread, which is joined before the group ends.
    slot->thread = std::jthread([slot, token, fn = std::move(fn)]() mutable {
        try {
            withCancellationScope(token, fn);
        } catch (...) {
            slot->error = std::current_exception();
        }
    });
    return children_.size() - 1;
}

std::vector<std::exception_ptr> TaskGroup::waitAll() {
    // Children may add siblings while we join, so keep joining until every child seen has ended.
    std::size_t joined = 0;
    for (;;) {
        Child* next = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (joined == children_.size()) {
                break;
            }
            next = children_[joined].get();
        }
        if (next->thread.joinable()) {
            next->thread.join();
        }
        ++joined;
    }
    // Only the children joined above: one added since by another thread may still be writing its error.
    std::lock_guard lock(mutex_);
    std::vector<std::exception_ptr> errors;
    errors.reserve(joined);
    for (std::size_t i = 0; i < joined; ++i) {
        errors.push_back(children_[i]->error);
    }
    return errors;
}

void TaskGroup::cancelAll() noexcept {
    source_.request_stop();
}

bool TaskGroup::isCancelled() const noexcept {
    return source_.stop_requested();
}

} // namespace tw
