// Wiping goes through OPENSSL_cleanse, which the optimiser cannot drop as a dead store.
#include "CryptoKit/SecureBytes.hpp"

#include <openssl/crypto.h>

namespace tw {

void secureWipe(void* data, std::size_t size) noexcept {
    if (data != nullptr && size > 0) {
        OPENSSL_cleanse(data, size);
    }
}

void secureWipe(std::string& text) noexcept {
    // Growing to the capacity stays inside the allocation and makes every byte of it addressable.
    text.resize(text.capacity());
    secureWipe(text.data(), text.size());
    text.clear();
}

SecureBytes::SecureBytes(std::size_t size)
    : bytes_(size, '\0') {}

SecureBytes::SecureBytes(std::string_view bytes)
    : bytes_(bytes) {}

SecureBytes SecureBytes::adopt(std::string&& bytes) {
    SecureBytes result;
    result.bytes_ = std::move(bytes);
    // A short string is copied rather than moved, so its old storage still holds the bytes.
    secureWipe(bytes);
    return result;
}

SecureBytes::SecureBytes(const SecureBytes& other)
    : bytes_(other.bytes_) {}

SecureBytes& SecureBytes::operator=(const SecureBytes& other) {
    if (this != &other) {
        clear();
        bytes_ = other.bytes_;
    }
    return *this;
}

SecureBytes::SecureBytes(SecureBytes&& other) noexcept
    : bytes_(std::move(other.bytes_)) {
    other.clear();
}

SecureBytes& SecureBytes::operator=(SecureBytes&& other) noexcept {
    if (this != &other) {
        clear();
        bytes_ = std::move(other.bytes_);
        other.clear();
    }
    return *this;
}

SecureBytes::~SecureBytes() {
    clear();
}

void SecureBytes::clear() noexcept {
    secureWipe(bytes_);
}

} // namespace tw
