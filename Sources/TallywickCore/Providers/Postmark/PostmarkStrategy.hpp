// Reads the outbound sent counts of the server a Postmark token belongs to, per day over the spend
// window: the window's total is the account's figure, and the days form the summary's series.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <cstdint>
#include <string>

namespace tw {

struct FetchContext;

class PostmarkStrategy final : public UsageFetchStrategy {
public:
    static constexpr double timeout = 15;

    std::string id() const override { return "postmark.sent-counts"; }
    std::string displayName() const override { return "Sent counts"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // The sent counts of a 200 reply over the `days` days ending with the day of `now`. The root's
    // "Sent" is the window's total when readable, else the sum of the window's days; day entries
    // outside the window reach no day. Throws parseFailed when the body is not a JSON object.
    static SpendSummary summarize(const HTTPResponse& response, int64_t days, Date now, const Calendar& calendar);
};

} // namespace tw
