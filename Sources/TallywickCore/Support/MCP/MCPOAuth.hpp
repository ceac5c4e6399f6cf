// The discovery half of the OAuth client for servers that publish their own sign-in details: from
// the URL of a protected resource to its protected-resource metadata (RFC 9728), on to the metadata
// of its first authorization server (RFC 8414, with the OpenID Connect document as the fallback),
// and registration there as a public native client (RFC 7591). The token half is MCPOAuthTokens.
//
// Nothing here keeps state: every call fetches afresh through the HTTPAPI it is given. URL texts stay
// exactly as the server wrote them, so details and the issuer comparison use the server's spelling.
#pragma once

#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Foundation/URL.hpp"
#include "HostAPI/HTTPAPI.hpp"
#include "HostAPI/HTTPResponse.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::MCPOAuth {

// What a protected resource says about itself.
struct ProtectedResourceMetadata {
    std::optional<std::string> resource;                          // "resource"
    std::optional<std::vector<std::string>> authorizationServers; // "authorization_servers"

    static ProtectedResourceMetadata decode(const JSONDecoder::KeyedContainer& c);
    bool operator==(const ProtectedResourceMetadata&) const = default;
};

// An authorization server's endpoints. Endpoints stay text; each operation that uses one makes it a
// URL itself and reports its own error when that fails.
struct ServerMetadata {
    std::string issuer;                                                    // "issuer"
    std::string authorizationEndpoint;                                     // "authorization_endpoint"
    std::string tokenEndpoint;                                             // "token_endpoint"
    std::optional<std::string> registrationEndpoint;                       // "registration_endpoint"
    std::optional<std::vector<std::string>> codeChallengeMethodsSupported; // held as read
    std::optional<std::vector<std::string>> scopesSupported;               // held as read

    static ServerMetadata decode(const JSONDecoder::KeyedContainer& c);
    bool operator==(const ServerMetadata&) const = default;
};

// The client identity one registration produced.
struct ClientRegistration {
    std::string clientID;                    // "client_id"
    std::optional<std::string> clientSecret; // "client_secret"; left out of written JSON when absent

    ClientRegistration() = default;
    ClientRegistration(std::string clientID_, std::optional<std::string> clientSecret_)
        : clientID(std::move(clientID_))
        , clientSecret(std::move(clientSecret_)) {}

    static ClientRegistration decode(const JSONDecoder::KeyedContainer& c);
    void encode(JSONEncoder::KeyedContainer& c) const;
    bool operator==(const ClientRegistration&) const = default;
};

// The outcome of discover: the resource's own metadata and its authorization server's.
struct Discovery {
    ProtectedResourceMetadata resource;
    ServerMetadata server;
};

// Scheme, user, password, host and port of the URL, with an empty path and no query or fragment,
// each as written. Never fails: a URL whose origin cannot be formed comes back unchanged.
URL origin(const URL& url);

// The metadata URL of RFC 8414 form: the origin, "/", the suffix (whose inner "/" separate
// segments), then "/" and the URL's path without its leading and trailing "/" when that is not
// empty. Never fails.
URL wellKnown(const URL& url, std::string_view suffix);

// Finds the resource's protected-resource metadata, then the metadata of its first authorization
// server. The resource's document is asked for where `challenged` points (the resource_metadata of
// a refusal, when the caller has one), then under the well-known prefix followed by the resource's
// path, then at the root of its origin; a 401 whose challenge names a resource_metadata sends the
// search there next. Only a document whose "resource" is absent or equals the resource URL's text
// counts. These requests go to the caller's hosts unchanged, and a failed send ends discovery with
// its HTTPAPIError unchanged. The server's candidates are those of serverMetadataCandidates; each
// may also reach the candidate's own host. Throws MCPOAuthError::discoveryFailed ("no
// protected-resource metadata at " and the root document's URL when no document counts), or the
// HTTPAPIError of a cancelled candidate request.
Discovery discover(const URL& resourceURL, const HTTPAPI& http, const std::vector<std::string>& allowedHosts,
                   const std::optional<URL>& challenged = std::nullopt);

// The authorization server's metadata documents in the order they are tried: the RFC 8414 document
// and the OpenID Connect one, both with the issuer's path after the suffix, and for an issuer with a
// path also the OpenID Connect document appended to that path.
std::vector<URL> serverMetadataCandidates(const URL& issuer);

// The resource_metadata URL a 401's "WWW-Authenticate" challenge names (RFC 9728 section 5.1);
// absent without one or when it is no URL.
std::optional<URL> challengedResourceMetadata(const HTTPResponse& response);

// Registers a public native client with one redirect URI for the authorization-code and refresh
// grants. The endpoint's own host joins the allowed hosts. Throws the send's HTTPAPIError unchanged
// or MCPOAuthError::registrationFailed.
ClientRegistration register_(const URL& registrationEndpoint, std::string_view clientName, std::string_view redirectURI,
                             const HTTPAPI& http, const std::vector<std::string>& allowedHosts);

} // namespace tw::MCPOAuth
