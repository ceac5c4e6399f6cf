// Taking back registered steps newest first, logging instead of throwing.
#include "Support/Engine/Rollback.hpp"

#include "HostAPI/Redaction.hpp"

#include <exception>
#include <iterator>
#include <utility>

namespace tw::detail {

// The logger is held by reference, so it must outlive this guard, whose destructor can still log
// through it.
Rollback::Rollback(const LoggerAPI& logger, std::string_view category)
    : logger_(logger)
    , category_(category) {}

Rollback::~Rollback() {
    run();
}

void Rollback::add(std::string what, std::function<void()> undo) {
    steps_.push_back(Step{std::move(what), std::move(undo)});
}

void Rollback::adopt(Rollback& other) {
    // Own steps stay in front: with A, B here and C, D adopted, run() undoes D, C, B, A.
    steps_.insert(steps_.end(), std::make_move_iterator(other.steps_.begin()),
                  std::make_move_iterator(other.steps_.end()));
    // Moving the elements leaves the other vector at its old size; without this its destructor
    // would call the moved-from functions.
    other.steps_.clear();
}

void Rollback::dismiss() noexcept {
    steps_.clear();
}

void Rollback::run() noexcept {
    // Emptying steps_ first means the destructor finds nothing left after an explicit run(), and a
    // step that calls add() cannot disturb the loop.
    std::vector<Step> steps = std::move(steps_);
    steps_.clear();
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        // Runs during unwinding too: nothing may escape, not even a failure to log.
        try {
            step->undo();
        } catch (const std::exception& error) {
            try {
                logger_.warning(category_, "could not undo " + step->what + ": " + Redaction::scrub(error.what()));
            } catch (...) {
            }
        } catch (...) {
            try {
                logger_.warning(category_, "could not undo " + step->what);
            } catch (...) {
            }
        }
    }
}

} // namespace tw::detail
