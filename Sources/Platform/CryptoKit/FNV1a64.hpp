// The 64-bit FNV-1a hash: a fast, stable, non-cryptographic fingerprint for text.
#pragma once

#include <cstdint>
#include <string_view>

namespace tw {

class FNV1a64 {
public:
    static constexpr std::uint64_t offsetBasis = 0xcbf29ce484222325ULL;
    static constexpr std::uint64_t prime = 0x100000001b3ULL;

    static constexpr std::uint64_t hash(std::string_view bytes) noexcept {
        std::uint64_t value = offsetBasis;
        for (const char c : bytes) {
            value ^= static_cast<unsigned char>(c);
            value *= prime;
        }
        return value;
    }
};

} // namespace tw
