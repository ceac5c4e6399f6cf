// The user-facing texts of request failures.
#include "HostAPI/HTTPAPIError.hpp"

#include <utility>

namespace tw {

// Builds request failures from a kind, a payload and a finished text. The factories compose that
// text, while lookupFailure and certificateFailure return only a reason, worded either neutrally
// or for a host the user typed. typedHostReason turns the first wording into the second by
// rebuilding each neutral text and comparing, so these strings also act as identifiers: a reason
// put together anywhere but in those two functions is not recognised.
HTTPAPIError::HTTPAPIError(Kind kind, std::string payload, std::string text)
    : MessageError(std::move(text))
    , kind_(kind)
    , payload_(std::move(payload)) {}

HTTPAPIError HTTPAPIError::hostNotAllowed(std::string host) {
    // Composed before `host` is moved into the payload, since a moved-from string can no longer be
    // relied on for its text.
    std::string text = "Blocked a request to " + host + ": not on this provider's allowlist.";
    return HTTPAPIError(Kind::hostNotAllowed, std::move(host), std::move(text));
}

HTTPAPIError HTTPAPIError::transport(std::string reason) {
    std::string text = "Network error: " + reason;
    // The payload keeps the bare reason without the "Network error: " prefix; typedHostReason
    // matches that form, not the full message.
    return HTTPAPIError(Kind::transport, std::move(reason), std::move(text));
}

std::string HTTPAPIError::lookupFailure(std::string_view host, bool typedByUser) {
    return "could not look up " + std::string(host) + ". Check your internet connection" +
           (typedByUser ? " and the host name" : "") + ", then try again.";
}

std::string HTTPAPIError::certificateFailure(std::string_view host, CertificateFault fault, bool typedByUser) {
    // Starts in lower case because it is always joined on after "so " or "; ".
    const std::string checkNetwork = "check your network, then try again.";
    std::string reason;
    std::string next;
    // There is no default case: a fault without a branch here would leave both strings empty and
    // the sentence broken off after "because".
    switch (fault) {
    case CertificateFault::otherHost:
        reason = "it was issued for another host";
        next = typedByUser ? "Check that the address is the one your server's certificate names; if it is, something "
                             "on your network may be answering in its place, so " +
                                 checkNetwork
                           : "Something on your network may be answering in its place; " + checkNetwork;
        break;
    case CertificateFault::expired:
        reason = "it has expired";
        next = typedByUser ? "Your server has to renew its certificate; if it is current, check this computer's date "
                             "and time, then try again."
                           : "Check this computer's date and time; if they are right, the service has to renew its "
                             "certificate.";
        break;
    case CertificateFault::notYetValid:
        reason = "it is not valid yet";
        next = typedByUser ? "Check the dates of your server's certificate, then this computer's date and time, and "
                             "try again."
                           : "Check this computer's date and time; if they are right, the service has to renew its "
                             "certificate.";
        break;
    case CertificateFault::untrusted:
        reason = "it is not signed by an authority this computer trusts";
        next = typedByUser ? "If your server uses a self-signed certificate, give it one from a trusted authority; "
                             "otherwise a proxy or captive portal may be in the way, so " +
                                 checkNetwork
                           : "A proxy or captive portal may be in the way; " + checkNetwork;
        break;
    case CertificateFault::revoked:
        reason = "it has been revoked";
        next = typedByUser ? "Your server has to replace its certificate; try again once it has."
                           : "Try again once the service has replaced it.";
        break;
    case CertificateFault::unverified:
        reason = "it could not be verified";
        // The one fault whose advice is the same for both kinds of host.
        next = "Check your network, then try again.";
        break;
    }
    return "the certificate of " + std::string(host) + " was not accepted because " + reason + ". " + next;
}

std::optional<std::string> HTTPAPIError::typedHostReason(std::string_view reason, std::string_view host) {
    // An exact comparison, so `host` must be spelled as it was when the reason was made.
    if (reason == lookupFailure(host, false)) {
        return lookupFailure(host, true);
    }
    // CertificateFault::unverified is left out because its two wordings are identical and there is
    // nothing to exchange. A new fault whose wordings differ has to be listed here as well as in
    // certificateFailure.
    for (const CertificateFault fault :
         {CertificateFault::otherHost, CertificateFault::expired, CertificateFault::notYetValid,
          CertificateFault::untrusted, CertificateFault::revoked}) {
        if (reason == certificateFailure(host, fault, false)) {
            return certificateFailure(host, fault, true);
        }
    }
    // Also reached for a lookup reason already in the typed wording, so absent means there is no
    // replacement, not that the reason is unknown.
    return std::nullopt;
}

HTTPAPIError HTTPAPIError::timedOut() {
    return HTTPAPIError(Kind::timedOut, {}, "Request timed out.");
}

HTTPAPIError HTTPAPIError::timedOut(std::string_view host) {
    // The host goes into the text only. The payload stays empty as in the overload without a host,
    // so code that needs the host cannot get it from there.
    return HTTPAPIError(Kind::timedOut, {},
                        "Request timed out: " + std::string(host) +
                            " did not answer in time. Check your internet connection, or try again later.");
}

HTTPAPIError HTTPAPIError::cancelled() {
    return HTTPAPIError(Kind::cancelled, {}, "Request cancelled.");
}

} // namespace tw
