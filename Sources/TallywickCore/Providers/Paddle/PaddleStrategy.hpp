// Reads Paddle's completed transactions billed since the first day of the fetch window, up to ten
// pages, and reports the earnings of the currency most transactions were in, per local day.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "Foundation/JSONValue.hpp"
#include "Foundation/URL.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/DailySpend.hpp"
#include "Support/Model/SpendMetric.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class PaddleStrategy final : public UsageFetchStrategy {
public:
    struct Totals {
        // Transactions that carried a readable earnings amount, whatever their currency.
        int64_t count = 0;
        // Upper case: the currency most of them were in; "USD" when none was counted.
        std::string currency;
        // The earnings of the transactions in that currency, in major units.
        double earnings = 0;

        bool operator==(const Totals&) const = default;
    };

    // Pages asked for per fetch, and transactions per page.
    static constexpr int pageLimit = 10;
    static constexpr int pageSize = 200;

    std::string id() const override { return "paddle.transactions"; }
    std::string displayName() const override { return "Transactions"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // The keys of a day's metrics, and the window metrics built from them.
    static const std::vector<std::string>& metricKeys();
    static const std::vector<SpendMetric>& metrics();

    // One page of completed transactions billed at or after `since`, after the cursor when given.
    // Throws parseFailed when no URL can be formed.
    static URL pageURL(std::string_view host, Date since, const std::optional<std::string>& after);

    // Over every transaction read. Of currencies with equally many transactions, the one met first
    // in the list is reported, so the same list always gives the same currency.
    static Totals earnings(const std::vector<JSONValue>& rows);

    // The `days` days ending with the day of `now`, each with the earnings and the other totals of
    // that day's transactions in `currency`; transactions without a readable billing time reach no day.
    static std::vector<DailySpend> series(const std::vector<JSONValue>& rows, std::string_view currency, int64_t days,
                                          Date now, const Calendar& calendar);
};

} // namespace tw
