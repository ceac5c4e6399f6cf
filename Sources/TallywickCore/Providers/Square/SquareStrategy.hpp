// Reads Square's payments over the fetch window, newest first and up to ten pages, and reports the
// completed ones net of refunds per local day. A list cut short by the page cap loses its oldest
// days, never today, and says so.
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
#include <set>
#include <string>
#include <vector>

namespace tw {

class SquareStrategy final : public UsageFetchStrategy {
public:
    // Pages asked for per fetch, and payments per page.
    static constexpr int pageLimit = 10;
    static constexpr int pageSize = 100;

    std::string id() const override { return "square.payments"; }
    std::string displayName() const override { return "Payments"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // The payment statuses that count, compared exactly.
    static const std::set<std::string>& settledStatuses();
    // The window metrics; a day's metrics carry the first five ids.
    static const std::vector<SpendMetric>& metrics();

    // One page of payments created from `begin` to `end`, newest first, after the cursor when given.
    // Throws parseFailed when no URL can be formed.
    static URL pageURL(const std::string& begin, const std::string& end, const std::optional<std::string>& cursor);

    // The summary of the payments read, given oldest first. A payment without a currency of its own
    // is in the currency of the one before it; the summary reports the currency of the newest
    // payment that names one, totals only the payments in that currency, and names the others in
    // its source text.
    static SpendSummary summarize(const std::vector<JSONValue>& rows, int64_t days, Date now, const Calendar& calendar,
                                  bool truncated);
};

} // namespace tw
