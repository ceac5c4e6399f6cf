// AES-256-GCM in the combined form nonce (12 bytes) ‖ ciphertext ‖ tag (16 bytes).
#pragma once

#include "CryptoKit/SecureBytes.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

class AESGCM {
public:
    static constexpr std::size_t keySize = 32;
    static constexpr std::size_t nonceSize = 12;
    static constexpr std::size_t tagSize = 16;

    // Seals `plaintext` under a 32-byte key. The nonce is fresh random bytes unless one is given (tests
    // inject a fixed one; never reuse a nonce with the same key). Throws CryptoError::invalidParameter for a
    // key or nonce of the wrong size.
    static std::string seal(std::string_view key, std::string_view plaintext,
                            std::optional<std::string_view> nonce = std::nullopt, std::string_view aad = {});

    // Opens the combined form. Throws CryptoError::authenticationFailure when the data is shorter than a nonce
    // and a tag, or was altered, or was sealed under another key or other associated data.
    static SecureBytes open(std::string_view key, std::string_view combined, std::string_view aad = {});
};

} // namespace tw
