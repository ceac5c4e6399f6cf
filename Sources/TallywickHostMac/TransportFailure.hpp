// What the user reads when a request gets no response: one sentence per kind of network failure,
// naming the host once and saying what to do next. curl's own wording says what failed inside curl
// (and often repeats itself); this table says it in the words of someone using the program.
#pragma once

#include "HostAPI/HTTPAPIError.hpp"

#include <string>

namespace tw::detail {

// The facts a failed transfer leaves behind, as curl reports them.
struct TransportFailure {
    int curlCode = 0;      // the CURLcode of the transfer
    long osErrno = 0;      // CURLINFO_OS_ERRNO: why a connection failed, when it did
    long verifyResult = 0; // CURLINFO_SSL_VERIFYRESULT: the certificate check's verdict
    std::string host;      // the host this hop contacted, as the URL gives it
};

// The sentence that follows "Network error: " for a failure other than a timeout or cancellation.
std::string transportSentence(const TransportFailure& failure);

// The error a failed transfer stands for: a time-out as `timedOut` (its text naming the host), every
// other failure as `transport` with the sentence above.
HTTPAPIError transportError(const TransportFailure& failure);

} // namespace tw::detail
