// Timing a request, describing it without its query or secrets, and logging the outcome.
#include "Support/Diagnostics/RecordingHTTP.hpp"

#include "Foundation/Numeric.hpp"
#include "Foundation/Text.hpp"
#include "HostAPI/Redaction.hpp"

#include <utility>

namespace tw {
namespace {

const char* failureWord(const HTTPAPIError& error) {
    switch (error.kind()) {
    case HTTPAPIError::Kind::hostNotAllowed:
        return "blocked";
    case HTTPAPIError::Kind::timedOut:
        return "timeout";
    case HTTPAPIError::Kind::cancelled:
        return "cancelled";
    case HTTPAPIError::Kind::transport:
        break;
    }
    return "transport";
}

// Wall-clock milliseconds, never negative: a clock set back during the request records 0.
int64_t elapsedMilliseconds(Date start, Date end) {
    const double seconds = end.timeIntervalSince(start);
    return roundHalfAwayInt64((seconds > 0 ? seconds : 0) * 1000);
}

} // namespace

RecordingHTTP::RecordingHTTP(std::shared_ptr<const HTTPAPI> inner_, std::shared_ptr<const NetworkLog> log_,
                             std::string provider_, std::optional<UUID> accountID_, RefreshReason reason_,
                             DateSource clock_)
    : inner(std::move(inner_))
    , log(std::move(log_))
    , provider(std::move(provider_))
    , accountID(accountID_)
    , reason(reason_)
    , clock(clock_ ? std::move(clock_) : DateSource(&Date::now)) {}

HTTPResponse RecordingHTTP::send(const HTTPRequest& request, const std::vector<std::string>& allowedHosts) const {
    return recorded(
        request, [&] { return inner->send(request, allowedHosts); }, nullptr);
}

HTTPResponse RecordingHTTP::sendStreaming(const HTTPRequest& request, const std::vector<std::string>& allowedHosts,
                                          const BodyReader& reader) const {
    int64_t streamed = 0;
    const BodyReader counting = [&](const HTTPResponse& head, std::span<const uint8_t> piece) {
        streamed += static_cast<int64_t>(piece.size());
        return reader(head, piece);
    };
    return recorded(
        request, [&] { return inner->sendStreaming(request, allowedHosts, counting); }, &streamed);
}

template <class Exchange>
HTTPResponse RecordingHTTP::recorded(const HTTPRequest& request, const Exchange& exchange,
                                     const int64_t* streamedBytes) const {
    const Date start = clock();
    const auto recordOutcome = [&](std::optional<int64_t> status, int64_t bytes, std::optional<std::string> failure) {
        if (!log) {
            return;
        }
        // The caller gets the inner client's outcome whatever happens here.
        try {
            const Date end = clock();
            // Only the host and path are kept, never the query or fragment, and both are scrubbed like
            // every other text of the fetch (a key may be part of a host name). The host is scrubbed
            // as sent, so a value is still recognised before the host is lower-cased.
            const NetworkRecord record(start, provider, accountID, reason,
                                       Text::lowercased(Redaction::scrub(request.url.host().value_or(""))),
                                       request.method, Redaction::scrub(request.url.path()), status,
                                       elapsedMilliseconds(start, end), bytes, std::move(failure));
            log->record(record);
        } catch (...) {
        }
    };
    try {
        HTTPResponse response = exchange();
        const int64_t bytes = static_cast<int64_t>(response.body.size()) + (streamedBytes ? *streamedBytes : 0);
        recordOutcome(response.statusCode, bytes, std::nullopt);
        return response;
    } catch (const HTTPAPIError& error) {
        recordOutcome(std::nullopt, 0, std::string(failureWord(error)));
        throw;
    } catch (...) {
        recordOutcome(std::nullopt, 0, std::string("transport"));
        throw;
    }
}

} // namespace tw
