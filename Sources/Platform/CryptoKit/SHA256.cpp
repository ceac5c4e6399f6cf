// SHA-256 through the one-shot EVP digest.
#include "CryptoKit/SHA256.hpp"

#include "CryptoKit/CryptoError.hpp"

#include <openssl/evp.h>

namespace tw {

// Hashes the whole input in one call, writing straight into a string sized beforehand; a failed
// call or a length other than 32 throws instead of returning a partial digest.
std::string SHA256::hash(std::string_view bytes) {
    std::string digest(digestSize, '\0');
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), reinterpret_cast<unsigned char*>(digest.data()), &length, EVP_sha256(),
                   nullptr) != 1 ||
        length != digestSize) {
        throw CryptoError::internal("The digest could not be computed.");
    }
    return digest;
}

} // namespace tw
