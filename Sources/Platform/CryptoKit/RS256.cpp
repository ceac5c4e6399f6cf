// RS256 through OpenSSL's PEM reader and one-shot EVP digest-sign. Every OpenSSL object is owned by a
// unique_ptr, and the library's error queue is emptied after a failure so that an unreadable key
// leaves nothing behind for the next caller on this thread.
#include "CryptoKit/RS256.hpp"

#include "CryptoKit/CryptoError.hpp"

#include <climits>
#include <memory>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace tw {
namespace {

struct BIODeleter {
    void operator()(BIO* bio) const noexcept { BIO_free(bio); }
};
struct KeyDeleter {
    void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
struct DigestDeleter {
    void operator()(EVP_MD_CTX* ctx) const noexcept { EVP_MD_CTX_free(ctx); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;

// Answers every passphrase request with nothing, so an encrypted key fails to read instead of
// OpenSSL asking on the terminal.
int noPassphrase(char* /*buffer*/, int /*size*/, int /*writing*/, void* /*context*/) {
    return 0;
}

[[noreturn]] void fail(CryptoError error) {
    ERR_clear_error();
    throw error;
}

Key readKey(std::string_view pem) {
    if (pem.size() > INT_MAX) {
        fail(CryptoError::invalidParameter("The private key could not be read."));
    }
    // A read-only view of the caller's text: the key bytes are not copied here.
    const std::unique_ptr<BIO, BIODeleter> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) {
        fail(CryptoError::internal("The private key could not be read."));
    }
    Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr));
    if (!key) {
        fail(CryptoError::invalidParameter("The private key could not be read."));
    }
    if (EVP_PKEY_is_a(key.get(), "RSA") != 1) {
        fail(CryptoError::invalidParameter("The private key is not an RSA key."));
    }
    if (EVP_PKEY_get_bits(key.get()) < RS256::minimumModulusBits) {
        fail(CryptoError::invalidParameter("The RSA key is shorter than 2048 bits."));
    }
    return key;
}

} // namespace

std::string RS256::sign(std::string_view pem, std::string_view message) {
    const Key key = readKey(pem);
    const std::unique_ptr<EVP_MD_CTX, DigestDeleter> ctx(EVP_MD_CTX_new());
    const auto* input = reinterpret_cast<const unsigned char*>(message.data());
    std::size_t length = 0;
    // An RSA key signs with PKCS#1 v1.5 padding unless told otherwise.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &length, input, message.size()) != 1) {
        fail(CryptoError::internal("The message could not be signed."));
    }
    std::string signature(length, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, input, message.size()) !=
        1) {
        fail(CryptoError::internal("The message could not be signed."));
    }
    signature.resize(length);
    return signature;
}

} // namespace tw
