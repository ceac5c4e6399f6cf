// Random bytes from OpenSSL's DRBG, seeded from the operating system.
#include "CryptoKit/Random.hpp"

#include "CryptoKit/CryptoError.hpp"

#include <algorithm>
#include <climits>
#include <openssl/rand.h>

namespace tw {

std::string randomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    std::size_t done = 0;
    while (done < count) {
        const std::size_t chunk = std::min<std::size_t>(count - done, INT_MAX);
        if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data() + done), static_cast<int>(chunk)) != 1) {
            throw CryptoError::randomFailure();
        }
        done += chunk;
    }
    return bytes;
}

} // namespace tw
