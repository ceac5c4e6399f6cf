// Cryptographically strong random bytes from the system source, for salts, nonces, PKCE values and UUIDs.
#pragma once

#include <cstddef>
#include <string>

namespace tw {

// `count` random bytes. Throws CryptoError::randomFailure when the source fails; never returns weak bytes.
std::string randomBytes(std::size_t count);

} // namespace tw
