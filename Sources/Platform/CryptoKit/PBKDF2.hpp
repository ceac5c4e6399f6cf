// Password-based key derivation (PBKDF2 with HMAC-SHA-256) that can be cancelled part-way: backups use
// hundreds of thousands of rounds, and a user who gives up must not wait for all of them.
#pragma once

#include "CryptoKit/SecureBytes.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tw {

class PBKDF2 {
public:
    // Rounds are computed in chunks of this many; the ambient cancellation is checked between chunks.
    static constexpr std::uint32_t roundsPerCancellationCheck = 4096;

    // The `keyLength`-byte key for `password` and `salt` after `rounds` rounds. Throws
    // CryptoError::invalidParameter when rounds or keyLength is 0, and CancellationError when the ambient
    // token is stopped during the derivation. The caller bounds `rounds` for input from outside.
    static SecureBytes deriveSHA256(std::string_view password, std::string_view salt, std::uint32_t rounds,
                                    std::size_t keyLength);
};

} // namespace tw
