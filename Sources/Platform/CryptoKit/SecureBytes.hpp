// A byte buffer for secrets (keys, plaintext, passphrases) that is wiped when it is destroyed, overwritten
// or moved from, so the bytes do not linger in freed memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tw {

// Overwrites the bytes in a way the compiler may not remove.
void secureWipe(void* data, std::size_t size) noexcept;
// Wipes the whole allocation of `text` (its capacity, not only its size) and leaves it empty.
void secureWipe(std::string& text) noexcept;

class SecureBytes {
public:
    SecureBytes() = default;
    // `size` zero bytes.
    explicit SecureBytes(std::size_t size);
    // A copy of `bytes`; the caller stays responsible for wiping its own copy.
    explicit SecureBytes(std::string_view bytes);
    // Takes over `bytes` and wipes what is left in the source.
    static SecureBytes adopt(std::string&& bytes);

    SecureBytes(const SecureBytes& other);
    SecureBytes& operator=(const SecureBytes& other);
    SecureBytes(SecureBytes&& other) noexcept;
    SecureBytes& operator=(SecureBytes&& other) noexcept;
    ~SecureBytes();

    std::size_t size() const noexcept { return bytes_.size(); }
    bool empty() const noexcept { return bytes_.empty(); }
    const char* data() const noexcept { return bytes_.data(); }
    char* data() noexcept { return bytes_.data(); }
    const unsigned char* bytes() const noexcept { return reinterpret_cast<const unsigned char*>(bytes_.data()); }
    unsigned char* bytes() noexcept { return reinterpret_cast<unsigned char*>(bytes_.data()); }
    std::string_view view() const noexcept { return bytes_; }
    operator std::string_view() const noexcept { return bytes_; }

    // Wipes and empties the buffer.
    void clear() noexcept;

    bool operator==(const SecureBytes& other) const noexcept { return bytes_ == other.bytes_; }

private:
    std::string bytes_;
};

} // namespace tw
