// Proof Key for Code Exchange (RFC 7636, method S256): the verifier the sign-in keeps to itself,
// the challenge that goes into the authorization URL, and the URL-safe Base64 both are written in.
// Pure functions over bytes and text; the random bytes come from the system's secure source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tw::PKCE {

using Bytes = std::vector<uint8_t>;
// A source of random bytes: given a count, that many bytes. Tests hand in their own.
using ByteSource = std::function<Bytes(std::size_t)>;

// `count` bytes (zero or more) from the system's cryptographically secure generator. Throws
// CryptoError when the generator gives none; never returns weak bytes.
Bytes randomBytes(std::size_t count);

// Exactly `count` bytes of the source; throws CryptoError::invalidParameter when it gives another
// number, so a faulty source can never shorten a verifier or a state.
Bytes draw(const ByteSource& source, std::size_t count);

// Standard Base64 with "+" as "-", "/" as "_" and no "=".
std::string urlSafeBase64(std::span<const uint8_t> bytes);

// 32 bytes of the source in urlSafeBase64: 43 characters.
std::string codeVerifier(const ByteSource& randomBytes);

// urlSafeBase64 of the SHA-256 digest of the verifier's UTF-8 bytes: 43 characters.
std::string codeChallenge(std::string_view verifier);

} // namespace tw::PKCE
