// The network-failure table: curl's failure classes, and for a refused certificate the verifier's
// reason, each turned into one sentence with the host and the next step.
#include "TransportFailure.hpp"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include <cerrno>

namespace tw::detail {

namespace {

using CertificateFault = HTTPAPIError::CertificateFault;

// Why the verifier refused the certificate. A chain with a fault ends the handshake and leaves its
// reason behind. curl checks the host name itself once the handshake is through, before it reads
// the chain's verdict, so a refusal that leaves only curl's "unspecified" (or no fault at all) is a
// certificate naming another host.
CertificateFault certificateFault(long verifyResult) {
    switch (verifyResult) {
    case X509_V_OK:
    case X509_V_ERR_UNSPECIFIED:
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return CertificateFault::otherHost;
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return CertificateFault::expired;
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return CertificateFault::notYetValid;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return CertificateFault::untrusted;
    case X509_V_ERR_CERT_REVOKED:
        return CertificateFault::revoked;
    default:
        return CertificateFault::unverified;
    }
}

} // namespace

std::string transportSentence(const TransportFailure& failure) {
    const std::string& host = failure.host;
    switch (failure.curlCode) {
    case CURLE_COULDNT_RESOLVE_HOST:
        // The fetcher knows whether the user typed this host and asks to check the name only then.
        return HTTPAPIError::lookupFailure(host, false);
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "could not look up the proxy for " + host + ". Check your proxy settings, then try again.";
    case CURLE_COULDNT_CONNECT:
        if (failure.osErrno == ECONNREFUSED) {
            return host + " refused the connection. The service may be down; try again later.";
        }
        return "could not reach " + host + ". Check your internet connection, then try again.";
    case CURLE_PEER_FAILED_VERIFICATION:
        // The fetcher knows whether the user typed this host and names its own certificate first then.
        return HTTPAPIError::certificateFailure(host, certificateFault(failure.verifyResult), false);
    case CURLE_SSL_CONNECT_ERROR:
        return "the secure connection to " + host +
               " could not be set up (the TLS handshake failed). Check your network or proxy, then try again.";
    case CURLE_SSL_CACERT_BADFILE:
        return "this computer's certificate authorities could not be read, so " + host +
               " could not be checked. Reinstall the system's CA certificates, then try again.";
    case CURLE_GOT_NOTHING:
        return host + " closed the connection without answering. The service may be down; try again later.";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return "the connection to " + host + " broke off. Check your internet connection, then try again.";
    case CURLE_WEIRD_SERVER_REPLY:
        return host + " sent a reply that is not HTTP. Check the address, then try again.";
    default:
        // curl's class name alone: its detail text repeats it and may quote the address.
        return "the request to " + host + " failed (" + curl_easy_strerror(static_cast<CURLcode>(failure.curlCode)) +
               "). Check your internet connection, then try again.";
    }
}

HTTPAPIError transportError(const TransportFailure& failure) {
    if (failure.curlCode == CURLE_OPERATION_TIMEDOUT) {
        return HTTPAPIError::timedOut(failure.host);
    }
    return HTTPAPIError::transport(transportSentence(failure));
}

} // namespace tw::detail
