// The stored grant: expiry, its server metadata, its JSON form and the grant-or-key test.
#include "Providers/Magnific/MagnificGrant.hpp"

#include "Foundation/Text.hpp"

#include <nlohmann/json.hpp>

namespace tw {

// Carries an OAuth grant between its record and its stored JSON, and answers what a caller must
// know before using it. looksLikeGrant is a plain text test that parses nothing, so a text that
// passes it can still fail to decode. encode and decode must keep the same member names, or grants
// already stored stop being readable. The expiry test moves the clock forward by the leeway: with
// expiresAt at 1000 and a leeway of 60, the grant counts as expired from 940 on.
bool MagnificGrant::isExpired(Date now, double leeway) const {
    return expiresAt && now.addingTimeInterval(leeway) >= *expiresAt;
}

std::optional<MCPOAuth::ServerMetadata> MagnificGrant::serverMetadata() const {
    nlohmann::json document = {
        {"issuer", issuer}, {"authorization_endpoint", authorizationEndpoint}, {"token_endpoint", tokenEndpoint}};
    // The decoder does the checking here. A standard exception from it becomes an absent result,
    // so a caller tests the optional instead of catching.
    try {
        return JSONDecoder{}.decode<MCPOAuth::ServerMetadata>(document);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool MagnificGrant::looksLikeGrant(std::string_view text) {
    const std::string trimmed = Text::trimmed(text);
    return trimmed.starts_with('{') && trimmed.find("\"accessToken\"") != std::string::npos;
}

void MagnificGrant::encode(JSONEncoder::KeyedContainer& c) const {
    c.encode("clientID", clientID);
    c.encodeIfPresent("clientSecret", clientSecret);
    c.encode("accessToken", accessToken);
    c.encodeIfPresent("refreshToken", refreshToken);
    c.encodeIfPresent("expiresAt", expiresAt);
    c.encode("tokenEndpoint", tokenEndpoint);
    c.encode("authorizationEndpoint", authorizationEndpoint);
    c.encode("issuer", issuer);
    c.encodeIfPresent("resource", resource);
}

MagnificGrant MagnificGrant::decode(const JSONDecoder::KeyedContainer& c) {
    MagnificGrant grant;
    grant.clientID = c.decode<std::string>("clientID");
    grant.clientSecret = c.decodeIfPresent<std::string>("clientSecret");
    grant.accessToken = c.decode<std::string>("accessToken");
    grant.refreshToken = c.decodeIfPresent<std::string>("refreshToken");
    grant.expiresAt = c.decodeIfPresent<Date>("expiresAt");
    grant.tokenEndpoint = c.decode<std::string>("tokenEndpoint");
    grant.authorizationEndpoint = c.decode<std::string>("authorizationEndpoint");
    grant.issuer = c.decode<std::string>("issuer");
    grant.resource = c.decodeIfPresent<std::string>("resource");
    return grant;
}

} // namespace tw
