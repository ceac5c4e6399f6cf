// One line of the request log: when a request started, for whom and why, where it went and how it
// ended. It holds no query, header or body, and its path has passed redaction.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Foundation/UUID.hpp"
#include "Support/Diagnostics/RefreshReason.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tw {

struct NetworkRecord {
    // When the request was started.
    Date at;
    // The raw text of the provider's identifier.
    std::string provider;
    // Absent for the test of a key that belongs to no saved account.
    std::optional<UUID> accountID;
    RefreshReason reason = RefreshReason::scheduled;
    // Lower case; "" when the URL has none.
    std::string host;
    std::string method;
    // Redacted, without the query.
    std::string path;
    // Absent when no response came.
    std::optional<int64_t> status;
    int64_t milliseconds = 0;
    // Of the response body; 0 when no response came.
    int64_t bytes = 0;
    // Absent when a response came, else "blocked", "transport", "timeout" or "cancelled".
    std::optional<std::string> failure;

    NetworkRecord() = default;
    NetworkRecord(Date at, std::string provider, std::optional<UUID> accountID, RefreshReason reason, std::string host,
                  std::string method, std::string path, std::optional<int64_t> status, int64_t milliseconds,
                  int64_t bytes, std::optional<std::string> failure);

    bool isRateLimited() const { return status && *status == 429; }
    bool isError() const { return failure.has_value() || (status && *status > 399); }

    void encode(JSONEncoder::KeyedContainer& c) const;
    // Every field but accountID, status and failure is required; unknown keys are ignored.
    static NetworkRecord decode(const JSONDecoder::KeyedContainer& c);

    bool operator==(const NetworkRecord&) const = default;
};

} // namespace tw
