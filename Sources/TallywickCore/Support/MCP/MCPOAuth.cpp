// OAuth discovery and dynamic client registration.
#include "Support/MCP/MCPOAuth.hpp"

#include "Concurrency/Task.hpp"
#include "Foundation/DecodingError.hpp"
#include "HostAPI/HTTPAPIError.hpp"
#include "Support/MCP/MCPHTTP.hpp"
#include "Support/MCP/MCPOAuthError.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <utility>

namespace tw::MCPOAuth {

namespace {

// Discovery and registration requests each get this long.
constexpr double requestTimeout = 15;

// The suffixes have no leading slash, because wellKnown and serverMetadataCandidates put one in
// front.
constexpr std::string_view protectedResourceSuffix = ".well-known/oauth-protected-resource";
constexpr std::string_view authorizationServerSuffix = ".well-known/oauth-authorization-server";
constexpr std::string_view openIDSuffix = ".well-known/openid-configuration";

HTTPRequest jsonGet(const URL& url) {
    return HTTPRequest(url, "GET", {{"Accept", "application/json"}}, requestTimeout);
}

// The body read as T, or nothing when it is not JSON of that shape.
template <class T> std::optional<T> readBody(const HTTPResponse& response) {
    // Broken JSON and a missing required field both end as nothing, so callers need one check.
    // Exceptions of other types pass through.
    try {
        return JSONDecoder{}.decode<T>(detail::bodyBytes(response));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// The candidate's metadata when it is usable: sent, 200, complete, and naming the listed issuer.
std::optional<ServerMetadata> candidateMetadata(const URL& candidate, const std::string& issuer, const HTTPAPI& http,
                                                const std::vector<std::string>& allowedHosts) {
    HTTPResponse response;
    try {
        // The address comes from a document of the resource, so its host need not be among the
        // caller's; it is added for this request.
        response = http.send(jsonGet(candidate), detail::hostsWithOwnFirst(candidate, allowedHosts));
    } catch (const HTTPAPIError& error) {
        // A server that cannot be reached at one address may still answer at the other, but a
        // cancelled sign-in must end as cancelled, not as a server without metadata.
        if (error.isCancelled() || Task::isCancelled()) {
            throw;
        }
        return std::nullopt;
    }
    if (response.statusCode != 200) {
        return std::nullopt;
    }
    std::optional<ServerMetadata> metadata = readBody<ServerMetadata>(response);
    // The issuer is compared as exact text: a trailing slash on one side only makes the candidate
    // unusable.
    if (!metadata || metadata->issuer != issuer) {
        return std::nullopt;
    }
    return metadata;
}

} // namespace

ProtectedResourceMetadata ProtectedResourceMetadata::decode(const JSONDecoder::KeyedContainer& c) {
    ProtectedResourceMetadata metadata;
    // Both fields may be absent. An absent "resource" is accepted by discover, while absent
    // servers make it fail later with a message of its own.
    metadata.resource = c.decodeIfPresent<std::string>("resource");
    metadata.authorizationServers = c.decodeIfPresent<std::vector<std::string>>("authorization_servers");
    return metadata;
}

ServerMetadata ServerMetadata::decode(const JSONDecoder::KeyedContainer& c) {
    ServerMetadata metadata;
    // These three are required: when one is missing the decoding throws, readBody returns nothing
    // and discover moves on to the next candidate.
    metadata.issuer = c.decode<std::string>("issuer");
    metadata.authorizationEndpoint = c.decode<std::string>("authorization_endpoint");
    metadata.tokenEndpoint = c.decode<std::string>("token_endpoint");
    metadata.registrationEndpoint = c.decodeIfPresent<std::string>("registration_endpoint");
    metadata.codeChallengeMethodsSupported =
        c.decodeIfPresent<std::vector<std::string>>("code_challenge_methods_supported");
    metadata.scopesSupported = c.decodeIfPresent<std::vector<std::string>>("scopes_supported");
    return metadata;
}

ClientRegistration ClientRegistration::decode(const JSONDecoder::KeyedContainer& c) {
    // Only the id is required, and register_ relies on this to detect an incomplete answer.
    return ClientRegistration(c.decode<std::string>("client_id"), c.decodeIfPresent<std::string>("client_secret"));
}

void ClientRegistration::encode(JSONEncoder::KeyedContainer& c) const {
    c.encode("client_id", clientID);
    c.encodeIfPresent("client_secret", clientSecret);
}

// Keeps the scheme and the authority and drops path, query and fragment. If the joined text is no
// URL, the input comes back unchanged.
URL origin(const URL& url) {
    std::string text;
    if (url.scheme()) {
        text = *url.scheme() + ":";
    }
    if (url.authority()) {
        text += "//" + *url.authority();
    }
    return URL::make(text).value_or(url);
}

// Puts the suffix between origin and path. With the authorization server suffix, "/tenant/a/"
// becomes "/.well-known/oauth-authorization-server/tenant/a".
URL wellKnown(const URL& url, std::string_view suffix) {
    std::string_view path = url.percentEncodedPath();
    while (!path.empty() && path.front() == '/') {
        path.remove_prefix(1);
    }
    while (!path.empty() && path.back() == '/') {
        path.remove_suffix(1);
    }
    const URL root = origin(url);
    std::string text = root.absoluteString() + "/" + std::string(suffix);
    // A path of "/" is empty after trimming and adds nothing, so such a URL gives the same address
    // as its bare origin.
    if (!path.empty()) {
        text += "/" + std::string(path);
    }
    return URL::make(text).value_or(root);
}

std::optional<URL> challengedResourceMetadata(const HTTPResponse& response) {
    const std::optional<std::string> challenge = response.header("WWW-Authenticate");
    if (!challenge) {
        return std::nullopt;
    }
    // The parameter as RFC 9728 section 5.1 names it, its value quoted or a bare token; a name that
    // merely ends in it ("x_resource_metadata") is another parameter.
    const std::string_view text = *challenge;
    constexpr std::string_view name = "resource_metadata";
    for (std::size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
        // A name at the very start of the header is treated as if a space came before it.
        const char before = at == 0 ? ' ' : text[at - 1];
        if (before != ' ' && before != ',' && before != '\t') {
            continue;
        }
        std::size_t cursor = at + name.size();
        while (cursor < text.size() && (text[cursor] == ' ' || text[cursor] == '\t')) {
            ++cursor;
        }
        // A longer name such as "resource_metadata_v2" has no equals sign here, so the search goes
        // on behind it.
        if (cursor >= text.size() || text[cursor] != '=') {
            continue;
        }
        ++cursor;
        while (cursor < text.size() && (text[cursor] == ' ' || text[cursor] == '\t')) {
            ++cursor;
        }
        std::string value;
        if (cursor < text.size() && text[cursor] == '"') {
            // A quoted value may hold commas and spaces and runs to the next quote. Without a
            // closing quote the whole header gives nothing.
            const std::size_t close = text.find('"', cursor + 1);
            if (close == std::string_view::npos) {
                return std::nullopt;
            }
            value = std::string(text.substr(cursor + 1, close - cursor - 1));
        } else {
            // When no separator follows, the search returns the largest possible size, and the
            // minimum turns that into the end of the text.
            const std::size_t stop = std::min(text.find_first_of(", \t", cursor), text.size());
            value = std::string(text.substr(cursor, stop - cursor));
        }
        // An empty value ends the search; a later parameter of the same name is not tried.
        if (value.empty()) {
            return std::nullopt;
        }
        return URL::make(value);
    }
    return std::nullopt;
}

Discovery discover(const URL& resourceURL, const HTTPAPI& http, const std::vector<std::string>& allowedHosts,
                   const std::optional<URL>& challenged) {
    // Where the resource's own document may be, in this order: where a refusal of the resource
    // pointed, under the well-known prefix followed by the resource's path, and at the root of its
    // origin. A document found must speak for the very resource asked about (RFC 9728 section 3.3).
    const URL root = wellKnown(origin(resourceURL), protectedResourceSuffix);
    std::vector<URL> candidates;
    // Keeps the order and skips an address already listed. A resource without a path has the same
    // address under its path and at its root, and is asked once.
    const auto addCandidate = [&](const URL& url) {
        for (const URL& known : candidates) {
            if (known.absoluteString() == url.absoluteString()) {
                return;
            }
        }
        candidates.push_back(url);
    };
    if (challenged) {
        addCandidate(*challenged);
    }
    addCandidate(wellKnown(resourceURL, protectedResourceSuffix));
    addCandidate(root);
    // At most one pointer is followed: either the one passed in or the first found in a 401 below.
    // This keeps servers from extending the list without end.
    bool followedChallenge = challenged.has_value();
    std::optional<ProtectedResourceMetadata> resource;
    // The size is read again on each round because the list can grow inside the loop.
    for (std::size_t index = 0; index < candidates.size() && !resource; ++index) {
        // A copy, since the insertion below can move the elements of the list.
        const URL candidate = candidates[index];
        // A failed send is not caught here and ends the discovery, unlike in candidateMetadata,
        // where the next address is tried.
        const HTTPResponse response = http.send(jsonGet(candidate), allowedHosts);
        if (response.statusCode == 401 && !followedChallenge) {
            if (const std::optional<URL> pointed = challengedResourceMetadata(response)) {
                followedChallenge = true;
                // The pointed address goes right behind the current one and is asked next: with
                // index 0, [A, root] becomes [A, P, root].
                candidates.insert(candidates.begin() + static_cast<std::ptrdiff_t>(index) + 1, *pointed);
            }
            continue;
        }
        if (response.statusCode != 200) {
            continue;
        }
        std::optional<ProtectedResourceMetadata> read = readBody<ProtectedResourceMetadata>(response);
        if (read && (!read->resource || *read->resource == resourceURL.absoluteString())) {
            resource = std::move(read);
        }
    }
    if (!resource) {
        throw MCPOAuthError::discoveryFailed("no protected-resource metadata at " + root.absoluteString());
    }

    // Only the first server counts; an empty text is no URL, whatever a lenient parser says.
    const std::vector<std::string> servers = resource->authorizationServers.value_or(std::vector<std::string>{});
    const std::optional<URL> serverURL =
        servers.empty() || servers.front().empty() ? std::nullopt : URL::make(servers.front());
    if (!serverURL) {
        throw MCPOAuthError::discoveryFailed("protected-resource metadata named no authorization server");
    }
    // The issuer stays as the text that was published, because candidateMetadata compares it with
    // the server's own text.
    const std::string& issuer = servers.front();
    for (const URL& candidate : serverMetadataCandidates(*serverURL)) {
        if (auto server = candidateMetadata(candidate, issuer, http, allowedHosts)) {
            return Discovery{std::move(*resource), std::move(*server)};
        }
    }
    throw MCPOAuthError::discoveryFailed("authorization server " + issuer + " published no usable metadata");
}

std::vector<URL> serverMetadataCandidates(const URL& issuer) {
    // An issuer with the path "/tenant" gets three addresses, in this order:
    // "/.well-known/oauth-authorization-server/tenant", "/.well-known/openid-configuration/tenant"
    // and "/tenant/.well-known/openid-configuration".
    std::vector<URL> candidates{wellKnown(issuer, authorizationServerSuffix), wellKnown(issuer, openIDSuffix)};
    // OpenID Connect Discovery appends its suffix to an issuer with a path rather than inserting it.
    std::string_view path = issuer.percentEncodedPath();
    // Only trailing slashes go, as the leading one joins the path to the origin. A path of "/"
    // becomes empty and adds no third address, which would repeat the second.
    while (!path.empty() && path.back() == '/') {
        path.remove_suffix(1);
    }
    if (!path.empty()) {
        const std::string text = origin(issuer).absoluteString() + std::string(path) + "/" + std::string(openIDSuffix);
        if (std::optional<URL> appended = URL::make(text)) {
            candidates.push_back(std::move(*appended));
        }
    }
    return candidates;
}

ClientRegistration register_(const URL& registrationEndpoint, std::string_view clientName, std::string_view redirectURI,
                             const HTTPAPI& http, const std::vector<std::string>& allowedHosts) {
    nlohmann::ordered_json body;
    body["client_name"] = std::string(clientName);
    body["redirect_uris"] = nlohmann::ordered_json::array({std::string(redirectURI)});
    body["grant_types"] = nlohmann::ordered_json::array({"authorization_code", "refresh_token"});
    body["response_types"] = nlohmann::ordered_json::array({"code"});
    // Registers a public client, one that does not authenticate with a secret at the token
    // endpoint. A secret the server sends anyway is still kept in the registration.
    body["token_endpoint_auth_method"] = "none";
    body["application_type"] = "native";
    const std::string json = JSONEncoder{}.encode(body);

    const HTTPRequest request(registrationEndpoint, "POST",
                              {{"Accept", "application/json"}, {"Content-Type", "application/json"}},
                              std::vector<uint8_t>(json.begin(), json.end()), requestTimeout);
    const HTTPResponse response = http.send(request, detail::hostsWithOwnFirst(registrationEndpoint, allowedHosts));
    // Both statuses count as success: 201 is the standard answer to a registration, and 200 is
    // accepted as well.
    if (response.statusCode != 200 && response.statusCode != 201) {
        throw MCPOAuthError::registrationFailed(detail::statusDetail(response));
    }
    // A body that is not JSON and one without a "client_id" both give nothing and end in the error
    // below.
    if (auto registration = readBody<ClientRegistration>(response)) {
        return std::move(*registration);
    }
    throw MCPOAuthError::registrationFailed("registration response had no client_id");
}

} // namespace tw::MCPOAuth
