// PKCE values on the platform's random source, SHA-256 and Base64.
#include "Support/MCP/PKCE.hpp"

#include "CryptoKit/Base64.hpp"
#include "CryptoKit/CryptoError.hpp"
#include "CryptoKit/Random.hpp"
#include "CryptoKit/SHA256.hpp"

namespace tw::PKCE {

namespace {

// 32 bytes give the 43-character verifier RFC 7636 recommends.
constexpr std::size_t verifierByteCount = 32;

} // namespace

Bytes draw(const ByteSource& source, std::size_t count) {
    Bytes bytes = source(count);
    // A short draw would make a guessable verifier or state; no value is better than a weak one.
    if (bytes.size() != count) {
        throw CryptoError::invalidParameter("the byte source gave a different number of bytes than asked");
    }
    return bytes;
}

Bytes randomBytes(std::size_t count) {
    const std::string bytes = tw::randomBytes(count);
    return Bytes(bytes.begin(), bytes.end());
}

std::string urlSafeBase64(std::span<const uint8_t> bytes) {
    return Base64URL::encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string codeVerifier(const ByteSource& randomBytes) {
    return urlSafeBase64(draw(randomBytes, verifierByteCount));
}

std::string codeChallenge(std::string_view verifier) {
    const std::string digest = SHA256::hash(verifier);
    return Base64URL::encode(digest);
}

} // namespace tw::PKCE
