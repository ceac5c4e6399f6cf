// Undo steps for a sequence of writes that must not outlive a failure further on: each step that
// succeeded registers how to take itself back, and unless the whole sequence is dismissed as done,
// the steps are taken back newest first when the guard goes out of scope, however it goes.
#pragma once

#include "HostAPI/LoggerAPI.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::detail {

class Rollback {
public:
    // A failing undo step is logged on `logger` under `category` and the remaining steps still run;
    // the failure that started the undo is the one the caller hears about.
    Rollback(const LoggerAPI& logger, std::string_view category);
    ~Rollback();
    Rollback(const Rollback&) = delete;
    Rollback& operator=(const Rollback&) = delete;

    // `what` names the step for the log ("writing tallywick.key"); `undo` takes it back.
    void add(std::string what, std::function<void()> undo);
    // Takes over the other guard's steps, after this one's own, and leaves the other empty.
    void adopt(Rollback& other);
    // The sequence succeeded: nothing is taken back.
    void dismiss() noexcept;
    // Takes every registered step back now, newest first, and forgets them.
    void run() noexcept;

private:
    struct Step {
        std::string what;
        std::function<void()> undo;
    };

    const LoggerAPI& logger_;
    std::string category_;
    std::vector<Step> steps_;
};

} // namespace tw::detail
