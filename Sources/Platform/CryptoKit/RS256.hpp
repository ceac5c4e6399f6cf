// RSASSA-PKCS1-v1_5 signatures over SHA-256 ("RS256") with an RSA private key read from PEM text, for
// signed token requests. Encrypted keys are refused rather than prompting for a passphrase, and keys
// shorter than 2048 bits are refused like unreadable ones.
#pragma once

#include <string>
#include <string_view>

namespace tw {

class RS256 {
public:
    static constexpr int minimumModulusBits = 2048;

    // The signature of `message` (raw bytes, as long as the modulus) under the private key in `pem`:
    // a PKCS#8 "PRIVATE KEY" or PKCS#1 "RSA PRIVATE KEY" block. Throws CryptoError::invalidParameter
    // when the text holds no readable unencrypted key, the key is not RSA, or its modulus is shorter
    // than `minimumModulusBits`; CryptoError::internal when signing itself fails. PKCS#1 v1.5 is
    // deterministic: one key and message always give the same signature.
    static std::string sign(std::string_view pem, std::string_view message);
};

} // namespace tw
