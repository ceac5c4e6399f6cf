// The JSON form of a request-log line.
#include "Support/Diagnostics/NetworkRecord.hpp"

#include <utility>

namespace tw {

// Carries a request record between its fields and keyed JSON. encode and decode are two halves of
// one format and share the same eleven key names, so renaming a key on one side alone breaks the
// reading of lines already written. The constructor takes its text by value and moves it into
// place.
NetworkRecord::NetworkRecord(Date at_, std::string provider_, std::optional<UUID> accountID_, RefreshReason reason_,
                             std::string host_, std::string method_, std::string path_, std::optional<int64_t> status_,
                             int64_t milliseconds_, int64_t bytes_, std::optional<std::string> failure_)
    : at(at_)
    , provider(std::move(provider_))
    , accountID(accountID_)
    , reason(reason_)
    , host(std::move(host_))
    , method(std::move(method_))
    , path(std::move(path_))
    , status(status_)
    , milliseconds(milliseconds_)
    , bytes(bytes_)
    , failure(std::move(failure_)) {}

void NetworkRecord::encode(JSONEncoder::KeyedContainer& c) const {
    c.encode("at", at);
    c.encode("provider", provider);
    // Goes through encodeIfPresent to match decodeIfPresent below: a timed-out request has failure
    // "timeout" and no status, an answered one a status and no failure.
    c.encodeIfPresent("accountID", accountID);
    c.encode("reason", reason);
    c.encode("host", host);
    c.encode("method", method);
    c.encode("path", path);
    c.encodeIfPresent("status", status);
    c.encode("milliseconds", milliseconds);
    c.encode("bytes", bytes);
    c.encodeIfPresent("failure", failure);
}

// Fills a default record key by key. A new field read with decode would make older lines, which
// lack its key, undecodable.
NetworkRecord NetworkRecord::decode(const JSONDecoder::KeyedContainer& c) {
    NetworkRecord record;
    record.at = c.decode<Date>("at");
    record.provider = c.decode<std::string>("provider");
    record.accountID = c.decodeIfPresent<UUID>("accountID");
    record.reason = c.decode<RefreshReason>("reason");
    record.host = c.decode<std::string>("host");
    record.method = c.decode<std::string>("method");
    record.path = c.decode<std::string>("path");
    record.status = c.decodeIfPresent<int64_t>("status");
    record.milliseconds = c.decode<int64_t>("milliseconds");
    record.bytes = c.decode<int64_t>("bytes");
    record.failure = c.decodeIfPresent<std::string>("failure");
    return record;
}

} // namespace tw
