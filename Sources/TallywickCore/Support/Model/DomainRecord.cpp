// Domain records: the acknowledgement key, days left, and the snapshot a registrar fetch ends with.
#include "Support/Model/DomainRecord.hpp"

#include "Foundation/Calendar.hpp"
#include "Foundation/ISO8601Format.hpp"
#include "Foundation/Text.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <utility>

namespace tw {

// Lower-casing happens here and nowhere else in the record, so "Example.COM" and "example.com"
// with the same expiry date give the same acknowledgementKey. The default constructor and decode
// bypass this step: a name set that way keeps its spelling and can produce a different key.
DomainRecord::DomainRecord(std::string_view name, std::optional<Date> expiresAt, std::optional<bool> autoRenew)
    : name(Text::lowercased(name))
    , expiresAt(expiresAt)
    , autoRenew(autoRenew) {}

std::string DomainRecord::acknowledgementKey() const {
    std::string key = name;
    key += '@';
    // Stored acknowledgements are matched by this exact text, so a change to its form would orphan
    // them. An undated record that later gains a date also gets a new key, and the domain counts
    // as unacknowledged again.
    key += expiresAt ? ISO8601Format::string(*expiresAt) : std::string("none");
    return key;
}

std::optional<int64_t> DomainRecord::daysLeft(Date now, const Calendar& calendar) const {
    if (!expiresAt) {
        return std::nullopt;
    }
    // Counted between calendar days, never in 86,400-second steps, so a daylight-saving change
    // between today and the expiry cannot move the count.
    return calendar.days(now, *expiresAt);
}

UsageSnapshot DomainRecord::snapshot(std::span<const DomainRecord> records, const UUID& accountID, Date now,
                                     ProviderID providerID, std::string source,
                                     std::optional<std::string> organization) {
    UsageSnapshot snapshot;
    snapshot.accountID = accountID;
    snapshot.providerID = providerID;
    // Counts rows, not distinct names: a domain listed twice adds 2, and an empty span gives 0.
    snapshot.used = static_cast<double>(records.size());
    snapshot.unit = UsageUnit::domains;
    snapshot.fetchedAt = now;
    snapshot.sourceLabel = std::move(source);
    if (organization) {
        snapshot.identity = AccountIdentity{std::nullopt, std::move(organization), std::nullopt};
    }
    // A span does not own its records, so they are copied and the snapshot can outlive the
    // caller's buffer.
    snapshot.domains = std::vector<DomainRecord>(records.begin(), records.end());
    return snapshot;
}

void DomainRecord::encode(JSONEncoder::KeyedContainer& c) const {
    // The key names here must stay the same as those decode reads.
    c.encode("name", name);
    c.encodeIfPresent("expiresAt", expiresAt);
    c.encodeIfPresent("autoRenew", autoRenew);
}

DomainRecord DomainRecord::decode(const JSONDecoder::KeyedContainer& c) {
    DomainRecord record;
    record.name = c.decode<std::string>("name");
    record.expiresAt = c.decodeIfPresent<Date>("expiresAt");
    record.autoRenew = c.decodeIfPresent<bool>("autoRenew");
    return record;
}

} // namespace tw
