// Test keys through OpenSSL's key generation and PEM writers.
#include "Support/TestRSAKeys.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace tw::test {
namespace {

// Generates private keys, writes them as PEM text and checks signatures against them, with OpenSSL
// objects held by unique_ptr so that a throw cannot leak them. RSA keys come from a cache by size
// and go through pemOf, which picks the PEM writer and collects its output in a memory BIO.
// Verification goes the other way: the PEM text is parsed back into a key, which then checks the
// signature.
struct BIODeleter {
    void operator()(BIO* bio) const noexcept { BIO_free(bio); }
};
struct KeyDeleter {
    void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
struct DigestDeleter {
    void operator()(EVP_MD_CTX* ctx) const noexcept { EVP_MD_CTX_free(ctx); }
};
using Memory = std::unique_ptr<BIO, BIODeleter>;
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;

// Runs one PEM writer on a fresh memory BIO. The text is copied out before the BIO, which owns the
// bytes, is freed.
std::string written(const std::function<int(BIO*)>& write) {
    const Memory bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get()) != 1) {
        throw std::runtime_error("the test key could not be written");
    }
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(length));
}

std::string pemOf(EVP_PKEY* key, PEMForm form) {
    switch (form) {
    case PEMForm::pkcs8:
        return written(
            [&](BIO* bio) { return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr); });
    case PEMForm::pkcs1:
        return written([&](BIO* bio) {
            // PEM_write_bio_PrivateKey gives PKCS#8 for an RSA key, so the PKCS#1 form needs the
            // traditional writer.
            return PEM_write_bio_PrivateKey_traditional(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
        });
    case PEMForm::encryptedPKCS8:
        return written([&](BIO* bio) {
            char passphrase[] = "secret";
            // The 6 is the passphrase length without its terminating zero.
            return PEM_write_bio_PKCS8PrivateKey(bio, key, EVP_aes_256_cbc(), passphrase, 6, nullptr, nullptr);
        });
    }
    throw std::logic_error("unknown PEM form");
}

// The map keeps ownership, so callers must not free the result. The lock is held while generating,
// so two threads asking for one size get the same key.
EVP_PKEY* sharedRSAKey(int bits) {
    static std::mutex mutex;
    static std::map<int, Key> keys;
    const std::lock_guard lock(mutex);
    // A new size starts as a null entry, and stays null if generation throws, so the next call
    // tries again.
    Key& key = keys[bits];
    if (!key) {
        key.reset(EVP_RSA_gen(static_cast<unsigned int>(bits)));
        if (!key) {
            throw std::runtime_error("no test RSA key could be generated");
        }
    }
    return key.get();
}

// The BIO reads the caller's bytes without copying them. The result is null when the text does not
// parse.
Key readKey(std::string_view pem) {
    const Memory bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return Key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

} // namespace

std::string rsaPrivateKeyPEM(int bits, PEMForm form) {
    return pemOf(sharedRSAKey(bits), form);
}

std::string ecPrivateKeyPEM() {
    static const std::string pem = [] {
        const Key key(EVP_EC_gen("P-256"));
        if (!key) {
            throw std::runtime_error("no test EC key could be generated");
        }
        return pemOf(key.get(), PEMForm::pkcs8);
    }();
    return pem;
}

bool verifiesRS256(std::string_view pem, std::string_view message, std::string_view signature) {
    const Key key = readKey(pem);
    const std::unique_ptr<EVP_MD_CTX, DigestDeleter> ctx(EVP_MD_CTX_new());
    // OpenSSL returns 1 for a match and 0 or a negative number otherwise, so the results are
    // compared with 1.
    const bool verified =
        key && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                         reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
    // A failed parse or check leaves entries in the thread's OpenSSL error queue, which later
    // calls could mistake for their own.
    ERR_clear_error();
    return verified;
}

} // namespace tw::test
