// Reads Whop's payments created since the first day of the fetch window, up to ten pages, and
// reports the collected ones after Whop's fees and net of refunds per local day, split into new
// purchases and renewals.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "Foundation/JSONValue.hpp"
#include "Foundation/URL.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/SpendMetric.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tw {

class WhopStrategy final : public UsageFetchStrategy {
public:
    // Pages asked for per fetch, and payments per page.
    static constexpr int pageLimit = 10;
    static constexpr int pageSize = 100;

    std::string id() const override { return "whop.payments"; }
    std::string displayName() const override { return "Payments"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // The window metrics; a day's metrics carry the first five ids.
    static const std::vector<SpendMetric>& metrics();

    // One page of payments created after `createdAfter`, after the cursor when given. Throws
    // parseFailed when no URL can be formed.
    static URL pageURL(const std::string& createdAfter, const std::optional<std::string>& after);

    // When the payment was collected: an ISO 8601 "paid_at" text, or a number of seconds since 1970
    // above 0 (milliseconds above 1e12), given as a JSON number or as a text holding only a number.
    // Absent for anything else, zero and negative numbers included.
    static std::optional<Date> paidAt(const JSONValue& row);

    // The summary of the payments read, in list order. A payment without a currency of its own is
    // in the currency of the one before it; the summary reports the currency in force after the
    // last collected payment, totals only the payments in it, and names the others in its source.
    static SpendSummary summarize(const std::vector<JSONValue>& rows, int64_t days, Date now, const Calendar& calendar,
                                  bool truncated);
};

} // namespace tw
