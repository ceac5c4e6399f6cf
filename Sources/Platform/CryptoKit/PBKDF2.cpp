// PBKDF2 written out over HMAC-SHA-256 (one keyed MAC context, re-initialised per round) instead of the
// library's one-shot call, because the one-shot call cannot be interrupted: here the rounds run in chunks
// and the ambient cancellation is checked between them.
#include "CryptoKit/PBKDF2.hpp"

#include "Concurrency/Task.hpp"
#include "CryptoKit/CryptoError.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace tw {
namespace {

struct MacDeleter {
    void operator()(EVP_MAC* mac) const noexcept { EVP_MAC_free(mac); }
    void operator()(EVP_MAC_CTX* ctx) const noexcept { EVP_MAC_CTX_free(ctx); }
};

constexpr std::size_t blockSize = 32;

// One keyed HMAC-SHA-256; `mac` re-runs it with the same key on new data.
class KeyedHMAC {
public:
    explicit KeyedHMAC(std::string_view key) {
        mac_.reset(EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_HMAC, nullptr));
        if (mac_) {
            ctx_.reset(EVP_MAC_CTX_new(mac_.get()));
        }
        if (!ctx_) {
            throw CryptoError::internal("The key could not be derived.");
        }
        char digestName[] = "SHA256";
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
                                     OSSL_PARAM_construct_end()};
        // An empty password is a valid key; the library wants a non-null pointer to take it as one.
        static const unsigned char emptyKey = 0;
        const auto* keyBytes = key.empty() ? &emptyKey : reinterpret_cast<const unsigned char*>(key.data());
        if (EVP_MAC_init(ctx_.get(), keyBytes, key.size(), params) != 1) {
            throw CryptoError::internal("The key could not be derived.");
        }
        keyed_ = true;
    }

    // out = HMAC(key, first ‖ second)
    void mac(std::string_view first, std::string_view second, unsigned char* out) {
        // The first run uses the context as keyed; later runs reset it to the same key.
        if (!keyed_ && EVP_MAC_init(ctx_.get(), nullptr, 0, nullptr) != 1) {
            throw CryptoError::internal("The key could not be derived.");
        }
        keyed_ = false;
        std::size_t length = 0;
        if (EVP_MAC_update(ctx_.get(), reinterpret_cast<const unsigned char*>(first.data()), first.size()) != 1 ||
            EVP_MAC_update(ctx_.get(), reinterpret_cast<const unsigned char*>(second.data()), second.size()) != 1 ||
            EVP_MAC_final(ctx_.get(), out, &length, blockSize) != 1 || length != blockSize) {
            throw CryptoError::internal("The key could not be derived.");
        }
    }

private:
    std::unique_ptr<EVP_MAC, MacDeleter> mac_;
    std::unique_ptr<EVP_MAC_CTX, MacDeleter> ctx_;
    bool keyed_ = false;
};

std::string_view asView(const std::array<unsigned char, blockSize>& block) {
    return {reinterpret_cast<const char*>(block.data()), block.size()};
}

} // namespace

SecureBytes PBKDF2::deriveSHA256(std::string_view password, std::string_view salt, std::uint32_t rounds,
                                 std::size_t keyLength) {
    if (rounds == 0) {
        throw CryptoError::invalidParameter("The key derivation needs at least one round.");
    }
    if (keyLength == 0 || keyLength > blockSize * 0xFFFFFFFFULL) {
        throw CryptoError::invalidParameter("The derived key length is out of range.");
    }
    Task::checkCancellation();

    KeyedHMAC hmac(password);
    SecureBytes key(keyLength);
    std::array<unsigned char, blockSize> u{};
    std::array<unsigned char, blockSize> t{};
    std::size_t written = 0;
    for (std::uint32_t blockIndex = 1; written < keyLength; ++blockIndex) {
        const char counter[4] = {static_cast<char>(blockIndex >> 24), static_cast<char>(blockIndex >> 16),
                                 static_cast<char>(blockIndex >> 8), static_cast<char>(blockIndex)};
        hmac.mac(salt, std::string_view(counter, 4), u.data());
        t = u;
        for (std::uint32_t round = 2; round <= rounds; ++round) {
            if (round % roundsPerCancellationCheck == 0 && Task::isCancelled()) {
                secureWipe(u.data(), u.size());
                secureWipe(t.data(), t.size());
                throw CancellationError();
            }
            hmac.mac(asView(u), {}, u.data());
            for (std::size_t i = 0; i < blockSize; ++i) {
                t[i] ^= u[i];
            }
        }
        const std::size_t take = std::min(blockSize, keyLength - written);
        std::copy_n(t.begin(), take, key.bytes() + written);
        written += take;
    }
    secureWipe(u.data(), u.size());
    secureWipe(t.data(), t.size());
    return key;
}

} // namespace tw
