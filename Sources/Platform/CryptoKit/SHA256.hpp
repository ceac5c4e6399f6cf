// SHA-256 digests (PKCE challenges, fingerprints).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tw {

class SHA256 {
public:
    static constexpr std::size_t digestSize = 32;
    // The 32-byte digest of `bytes`, raw (not hex).
    static std::string hash(std::string_view bytes);
};

} // namespace tw
