// Why a request produced no response. An HTTP error status is never one of these: it comes back as
// an HTTPResponse for the caller to map.
#pragma once

#include "Foundation/Error.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tw {

class HTTPAPIError : public MessageError {
public:
    enum class Kind { hostNotAllowed, transport, timedOut, cancelled };

    // `host` is the refused host as written, or a description of why the URL was refused.
    static HTTPAPIError hostNotAllowed(std::string host);
    // `reason` says what failed; it never holds the request's URL.
    static HTTPAPIError transport(std::string reason);
    static HTTPAPIError timedOut();
    // The same case, its text naming the host that did not answer and what to do. The host is no
    // payload: two time-outs are equal whichever host they name.
    static HTTPAPIError timedOut(std::string_view host);
    static HTTPAPIError cancelled();

    // The reason of a transport failure whose host name could not be looked up. Only a host the
    // user typed may be misspelt, so only then does the next step include checking the name.
    static std::string lookupFailure(std::string_view host, bool typedByUser);

    // Why a host's certificate was refused, as far as the verifier tells.
    enum class CertificateFault { otherHost, expired, notYetValid, untrusted, revoked, unverified };
    // The reason of a transport failure whose certificate was refused. A provider's fixed host
    // with a bad certificate points at the network in between; a host the user typed is first of
    // all their own server, so its own certificate is named before anything on the way.
    static std::string certificateFailure(std::string_view host, CertificateFault fault, bool typedByUser);
    // The reason a transport failure gives when `host` is one the user typed, for a reason written
    // as for a fixed host; absent when the reason reads the same for both.
    static std::optional<std::string> typedHostReason(std::string_view reason, std::string_view host);

    Kind kind() const noexcept { return kind_; }
    // The text payload of hostNotAllowed and transport; "" for the other cases.
    const std::string& payload() const noexcept { return payload_; }

    bool isHostNotAllowed() const noexcept { return kind_ == Kind::hostNotAllowed; }
    bool isTransport() const noexcept { return kind_ == Kind::transport; }
    bool isTimedOut() const noexcept { return kind_ == Kind::timedOut; }
    bool isCancelled() const noexcept { return kind_ == Kind::cancelled; }

    // Same case and same payload.
    bool operator==(const HTTPAPIError& other) const noexcept {
        return kind_ == other.kind_ && payload_ == other.payload_;
    }

private:
    HTTPAPIError(Kind kind, std::string payload, std::string text);

    Kind kind_;
    std::string payload_;
};

} // namespace tw
