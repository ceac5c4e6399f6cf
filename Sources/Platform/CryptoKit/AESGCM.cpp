// AES-256-GCM through the EVP cipher interface with a 12-byte nonce and a 16-byte tag.
#include "CryptoKit/AESGCM.hpp"

#include "CryptoKit/CryptoError.hpp"
#include "CryptoKit/Random.hpp"

#include <algorithm>
#include <climits>
#include <memory>
#include <openssl/evp.h>

namespace tw {
namespace {

// Seals and opens byte strings with a fresh cipher context per call, which this deleter frees on
// each way out, a thrown error included. Both directions follow one order: check sizes, key the
// context with the nonce, feed the associated data, then the payload, then finish. Sealing reads
// the tag after the final step, while opening supplies it before. The combined string carries
// nonce, ciphertext and tag at fixed offsets, so opening needs no separate length fields.
struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const noexcept { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

const unsigned char* bytesOf(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// Must run before the casts to int in seal and open, which rely on these limits.
void checkSizes(std::string_view key, std::string_view payload, std::string_view aad) {
    if (key.size() != AESGCM::keySize) {
        throw CryptoError::invalidParameter("The key must be 32 bytes long.");
    }
    // The cipher interface counts in int; nothing we seal comes near that size.
    if (payload.size() > INT_MAX / 2 || aad.size() > INT_MAX / 2) {
        throw CryptoError::invalidParameter("The data is too large to seal.");
    }
}

CipherContext makeContext(bool encrypt, std::string_view key, std::string_view nonce) {
    CipherContext ctx(EVP_CIPHER_CTX_new());
    // The cipher is chosen first, without key or nonce, because the nonce length has to be set on
    // a context that knows its cipher and before the nonce itself is read. The chain stops at the
    // first failure, a null context included.
    const bool ok =
        ctx && EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) == 1 &&
        EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, bytesOf(key), bytesOf(nonce), encrypt) == 1;
    if (!ok) {
        throw CryptoError::internal("The cipher could not be set up.");
    }
    return ctx;
}

} // namespace

std::string AESGCM::seal(std::string_view key, std::string_view plaintext, std::optional<std::string_view> nonce,
                         std::string_view aad) {
    checkSizes(key, plaintext, aad);
    if (nonce && nonce->size() != nonceSize) {
        throw CryptoError::invalidParameter("The nonce must be 12 bytes long.");
    }
    // Holds the nonce alone for now, so makeContext can take the whole string as the nonce;
    // growing it earlier would pass the wrong length.
    std::string combined = nonce ? std::string(*nonce) : randomBytes(nonceSize);
    const CipherContext ctx = makeContext(true, key, combined);

    // Five bytes of plaintext give 12 + 5 + 16 = 33: ciphertext from offset 12, tag from 17.
    // Resizing may move the buffer, so `out` is taken afterwards.
    combined.resize(nonceSize + plaintext.size() + tagSize);
    auto* out = reinterpret_cast<unsigned char*>(combined.data()) + nonceSize;
    int length = 0;
    int finalLength = 0;
    // A null output marks associated data, which is authenticated but not written. The payload
    // call then overwrites `length`, so the sum below counts ciphertext only.
    const bool ok =
        (aad.empty() ||
         EVP_EncryptUpdate(ctx.get(), nullptr, &length, bytesOf(aad), static_cast<int>(aad.size())) == 1) &&
        EVP_EncryptUpdate(ctx.get(), out, &length, bytesOf(plaintext), static_cast<int>(plaintext.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), out + length, &finalLength) == 1 &&
        static_cast<std::size_t>(length + finalLength) == plaintext.size() &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagSize, out + plaintext.size()) == 1;
    if (!ok) {
        throw CryptoError::internal("The data could not be sealed.");
    }
    return combined;
}

SecureBytes AESGCM::open(std::string_view key, std::string_view combined, std::string_view aad) {
    checkSizes(key, combined, aad);
    // Exactly 28 bytes is valid and means an empty plaintext; anything shorter would make the
    // subtraction below wrap around.
    if (combined.size() < nonceSize + tagSize) {
        throw CryptoError::authenticationFailure();
    }
    const std::string_view nonce = combined.substr(0, nonceSize);
    const std::string_view ciphertext = combined.substr(nonceSize, combined.size() - nonceSize - tagSize);
    // The library takes the expected tag through a non-const pointer; hand it a copy.
    unsigned char tag[tagSize];
    std::copy_n(bytesOf(combined) + combined.size() - tagSize, tagSize, tag);

    const CipherContext ctx = makeContext(false, key, nonce);
    SecureBytes plaintext(ciphertext.size());
    int length = 0;
    int finalLength = 0;
    const bool ok = (aad.empty() ||
                     EVP_DecryptUpdate(ctx.get(), nullptr, &length, bytesOf(aad), static_cast<int>(aad.size())) == 1) &&
                    EVP_DecryptUpdate(ctx.get(), plaintext.bytes(), &length, bytesOf(ciphertext),
                                      static_cast<int>(ciphertext.size())) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagSize, tag) == 1;
    if (!ok) {
        throw CryptoError::internal("The data could not be opened.");
    }
    // Only the final step checks the tag; until it passes, the output is not to be trusted or returned.
    if (EVP_DecryptFinal_ex(ctx.get(), plaintext.bytes() + length, &finalLength) != 1) {
        throw CryptoError::authenticationFailure();
    }
    return plaintext;
}

} // namespace tw
