// The operations a strategy calls on its context: the key check, sending, and the window arithmetic.
#include "Providers/FetchContext.hpp"

#include "Foundation/Calendar.hpp"
#include "Foundation/Text.hpp"

#include <algorithm>

namespace tw {

std::string FetchContext::requireSecret(const std::function<ProviderError()>& makeError) const {
    if (secret) {
        std::string trimmed = Text::trimmed(*secret);
        if (!trimmed.empty()) {
            return trimmed;
        }
    }
    throw makeError();
}

std::string FetchContext::requireSecret(const ProviderError& error) const {
    return requireSecret([&error] { return error; });
}

HTTPResponse FetchContext::send(const HTTPRequest& request) const {
    if (secrets) {
        secrets->addRequest(request);
    }
    return http->send(request, allowedHosts);
}

DateInterval FetchContext::windowRange() const {
    if (windowInterval) {
        return *windowInterval;
    }
    const Calendar calendar = Calendar::tallywick();
    const Date today = calendar.startOfDay(now).value_or(now);
    const int64_t back = std::max<int64_t>(windowDays, 1) - 1;
    // Each step is taken back to its day's start: from a today that began after a skipped midnight
    // the wall-clock step keeps that later hour, so the first day would lose its first hour and
    // the end would fall into tomorrow.
    const auto stepped = calendar.dateByAdding(Calendar::Component::day, -back, today);
    const Date first = stepped ? calendar.startOfDay(*stepped).value_or(*stepped) : today;
    const std::optional<Date> tomorrow = calendar.dateByAdding(Calendar::Component::day, 1, today);
    const Date last = tomorrow ? calendar.startOfDay(*tomorrow).value_or(*tomorrow).addingTimeInterval(-1) : now;
    return DateInterval(first, last);
}

int64_t FetchContext::daysToFetch() const {
    const Calendar calendar = Calendar::tallywick();
    const Date start = windowRange().start;
    int64_t count = 0;
    const std::optional<Date> firstDay = calendar.startOfDay(start);
    const std::optional<Date> today = calendar.startOfDay(now);
    if (firstDay && today) {
        count = calendar.days(*firstDay, *today).value_or(0);
    }
    return std::max({count + 1, windowDays, minimumHistoryDays});
}

SpendSummary FetchContext::windowSummary(const SpendSummary& summary) const {
    return summary.forWindow(windowRange(), now, Calendar::tallywick());
}

} // namespace tw
