// One revenue event of a payment processor or storefront (a payment, a refund, a new subscription),
// shown in the activity feed and the revenue board and read by the revenue alerts.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Foundation/JSONRawEnum.hpp"
#include "Foundation/RawEnum.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct RecentActivity {
    enum class Kind : uint8_t {
        payment,
        newSubscription,
        renewal,
        trialStarted,
        trialConverted,
        canceled,
        paymentFailed,
        refund,
        dispute,
        payout,
    };

    std::string id;
    std::string title;
    std::string detail;
    // In major units of `currencyCode`.
    double amount = 0;
    std::string currencyCode;
    Date at;
    Kind kind = Kind::payment;
    std::optional<double> mrrDelta;

    // For decoding, which keeps every field as stored.
    RecentActivity() = default;
    // Upper-cases the currency code (ASCII rules); everything else is stored unchanged.
    RecentActivity(std::string id, std::string title, std::string detail, double amount, std::string_view currencyCode,
                   Date at, Kind kind, std::optional<double> mrrDelta = std::nullopt);

    bool operator==(const RecentActivity&) const = default;

    // Decoding keeps the currency code as stored and reads a missing or null kind as a payment,
    // which is what feeds written before kinds existed hold.
    void encode(JSONEncoder::KeyedContainer& c) const;
    static RecentActivity decode(const JSONDecoder::KeyedContainer& c);
};

namespace detail {

struct RecentActivityKindRow {
    RecentActivity::Kind value;
    std::string_view raw;
    bool needsAttention;
};

template <> struct RawCases<RecentActivity::Kind> {
    static constexpr std::string_view typeName = "Kind";
    static constexpr std::array<RecentActivityKindRow, 10> rows{{
        {RecentActivity::Kind::payment, "payment", false},
        {RecentActivity::Kind::newSubscription, "newSubscription", false},
        {RecentActivity::Kind::renewal, "renewal", false},
        {RecentActivity::Kind::trialStarted, "trialStarted", false},
        {RecentActivity::Kind::trialConverted, "trialConverted", false},
        {RecentActivity::Kind::canceled, "canceled", false},
        {RecentActivity::Kind::paymentFailed, "paymentFailed", true},
        {RecentActivity::Kind::refund, "refund", false},
        {RecentActivity::Kind::dispute, "dispute", true},
        {RecentActivity::Kind::payout, "payout", false},
    }};
    static_assert(isWellFormedRawTable(rows));
};

} // namespace detail

// Whether the feed flags the event: a failed payment or a dispute.
constexpr bool needsAttention(RecentActivity::Kind kind) {
    return detail::rawRow(kind).needsAttention;
}

} // namespace tw
