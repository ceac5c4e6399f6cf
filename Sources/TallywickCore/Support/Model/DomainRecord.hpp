// One registered domain of a registrar account and when it expires, with the key that
// acknowledges one expiry date and the calendar days left until it.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Foundation/UUID.hpp"
#include "Providers/ProviderID.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tw {

struct FetchContext;

class Calendar;
struct UsageSnapshot;

struct DomainRecord {
    // Lower case when built by the constructor; decoding keeps the stored spelling.
    std::string name;
    // Absent when the registrar did not say.
    std::optional<Date> expiresAt;
    std::optional<bool> autoRenew;

    // For decoding, which keeps every field as stored.
    DomainRecord() = default;
    // Lower-cases the name with locale-free Unicode rules; the other fields are stored unchanged.
    DomainRecord(std::string_view name, std::optional<Date> expiresAt, std::optional<bool> autoRenew);

    // "name@2026-09-14T00:00:00Z", or "name@none" without an expiry date. A renewal moves the date
    // and so makes a new key: an acknowledgement covers one expiry date only.
    std::string acknowledgementKey() const;

    // Calendar days from the day of `now` to the day of the expiry on `calendar`: 0 when it expires
    // later today, -1 when it expired yesterday. Daylight-saving changes never shift the count.
    // Absent without an expiry date.
    std::optional<int64_t> daysLeft(Date now, const Calendar& calendar) const;

    // The snapshot a registrar fetch ends with: the records (in the order given) as its domains
    // and their count as `used`. `organization`, when given, is the identity's only field.
    static UsageSnapshot snapshot(std::span<const DomainRecord> records, const UUID& accountID, Date now,
                                  ProviderID providerID, std::string source, std::optional<std::string> organization);
    // The same for a fetch: the account and the time come from the fetch context.
    static UsageSnapshot snapshot(std::span<const DomainRecord> records, const FetchContext& context,
                                  ProviderID providerID, std::string source, std::optional<std::string> organization);

    // "name" is required and read exactly as written, without lower-casing.
    void encode(JSONEncoder::KeyedContainer& c) const;
    static DomainRecord decode(const JSONDecoder::KeyedContainer& c);

    bool operator==(const DomainRecord&) const = default;
};

} // namespace tw
