// The application's Scheduler: one single-shot QTimer per waiting call, owned by the scheduler.
#pragma once

#include "Model/Scheduler.hpp"

#include <QObject>

#include <map>
#include <memory>

class QTimer;

namespace tw {

class TimerScheduler final : public Scheduler {
public:
    TimerScheduler();
    ~TimerScheduler() override;
    TimerScheduler(const TimerScheduler&) = delete;
    TimerScheduler& operator=(const TimerScheduler&) = delete;

    Token schedule(double seconds, std::function<void()> work) override;
    void cancel(Token token) override;

private:
    Token next_ = 0;
    std::map<Token, std::unique_ptr<QTimer>> timers_;
};

} // namespace tw
