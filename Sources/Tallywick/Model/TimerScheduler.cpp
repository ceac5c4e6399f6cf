// Single-shot timers for the Scheduler interface.
#include "Model/TimerScheduler.hpp"

#include <QTimer>

#include <algorithm>

#include <chrono>
#include <cmath>
#include <limits>

namespace tw {

TimerScheduler::TimerScheduler() = default;
TimerScheduler::~TimerScheduler() = default;

Scheduler::Token TimerScheduler::schedule(double seconds, std::function<void()> work) {
    const Token token = ++next_;
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::CoarseTimer);
    // QTimer counts in int milliseconds: a longer or odd wait is brought into range.
    const double milliseconds = std::isfinite(seconds) ? std::ceil(seconds * 1000) : 0;
    const double clamped = std::clamp(milliseconds, 0.0, static_cast<double>(std::numeric_limits<int>::max()));
    timer->setInterval(static_cast<int>(clamped));
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this, token, work = std::move(work)] {
        // Take the timer out before the work runs: the work may schedule or cancel other calls.
        auto found = timers_.find(token);
        if (found == timers_.end()) {
            return;
        }
        std::unique_ptr<QTimer> spent = std::move(found->second);
        timers_.erase(found);
        spent.release()->deleteLater();
        work();
    });
    timer->start();
    timers_.emplace(token, std::move(timer));
    return token;
}

void TimerScheduler::cancel(Token token) {
    timers_.erase(token);
}

} // namespace tw
