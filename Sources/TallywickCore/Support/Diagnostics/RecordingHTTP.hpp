// An HTTP client that sends through another and leaves one line in the request log per request,
// whether a response came or the request failed. What it returns or throws is exactly what the
// wrapped client gave, whether or not the line could be written.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/UUID.hpp"
#include "HostAPI/HTTPAPI.hpp"
#include "Support/Diagnostics/NetworkLog.hpp"
#include "Support/Diagnostics/RefreshReason.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tw {

struct RecordingHTTP final : HTTPAPI {
    // Gives the current date; called from whichever thread sends.
    using DateSource = std::function<Date()>;

    std::shared_ptr<const HTTPAPI> inner;
    std::shared_ptr<const NetworkLog> log;
    // The raw text of the account's provider identifier.
    std::string provider;
    // Absent for the test of a key that belongs to no saved account.
    std::optional<UUID> accountID;
    RefreshReason reason;
    DateSource clock;

    RecordingHTTP(std::shared_ptr<const HTTPAPI> inner, std::shared_ptr<const NetworkLog> log, std::string provider,
                  std::optional<UUID> accountID, RefreshReason reason, DateSource clock = &Date::now);

    // Forwards to `inner` with the same hosts and records the outcome before returning or rethrowing.
    HTTPResponse send(const HTTPRequest& request, const std::vector<std::string>& allowedHosts) const override;
    // The same for a streamed body: the line counts the bytes the reader was handed, up to where it
    // stopped.
    HTTPResponse sendStreaming(const HTTPRequest& request, const std::vector<std::string>& allowedHosts,
                               const BodyReader& reader) const override;

private:
    template <class Exchange>
    HTTPResponse recorded(const HTTPRequest& request, const Exchange& exchange, const int64_t* streamedBytes) const;
};

} // namespace tw
