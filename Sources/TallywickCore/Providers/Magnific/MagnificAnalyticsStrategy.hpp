// Reads what a Magnific team consumed over the last 30 days, by day and by tool, from the team credit
// usage API with an API key. The balance strategy attaches the same summary to its own snapshot.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "Providers/Magnific/MagnificCreditUsage.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <string>

namespace tw {

struct FetchContext;

class MagnificAnalyticsStrategy final : public UsageFetchStrategy {
public:
    // The days one request covers, today included.
    static constexpr int64_t windowDays = 30;

    std::string id() const override { return "magnific.analytics"; }
    std::string displayName() const override { return "Team credit usage API"; }
    // Today's credits as `used`, with the 30-day summary; no limit and no remaining balance.
    UsageSnapshot fetch(const FetchContext& context) const override;

    // The summary of the 30 calendar days ending today. Throws missingCredentials before any request
    // when the key is missing, blank or a stored sign-in grant; the send's HTTPAPIError unchanged;
    // invalidCredentials on 401, insufficientPermissions (the plan text) on 403, rateLimited on 429,
    // apiError on any other status but 200, and parseFailed for an answer that does not read.
    static SpendSummary spendSummary(const FetchContext& context);
    // Never fails. Buckets whose date does not parse count nowhere; a consumption counts only with
    // more than 0 credits; days outside the 30 still count in windowValue; of tools with equal totals
    // the one met first leads.
    static SpendSummary summarize(const MagnificCreditUsage& usage, Date now, const Calendar& calendar);
    // The day of `date` as "yyyy-MM-dd" in the user's current time zone.
    static std::string dateString(Date date);
};

} // namespace tw
