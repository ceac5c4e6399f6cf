// Reads RunPod's three billing lists one after the other over a fixed 30-day window and adds their
// daily amounts together; the first failing list ends the fetch.
#pragma once

#include "Foundation/Calendar.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Providers/UsageFetchStrategy.hpp"

#include <string>
#include <utility>

namespace tw {

class RunPodStrategy final : public UsageFetchStrategy {
public:
    // One list's amounts per day start, and its total (which also counts records without a time).
    struct Records {
        detail::LocalDays::Sums days;
        double total = 0;
    };

    std::string id() const override { return "runpod.billing"; }
    std::string displayName() const override { return "Billing API"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // Never fails: a body that is not a JSON array of objects gives no days and a total of 0, and a
    // record without a readable "amount" is skipped.
    static Records records(const HTTPResponse& response, const Calendar& calendar);
};

} // namespace tw
