// 128-bit identifiers in the canonical 8-4-4-4-12 text form. Files and links use upper case,
// keychain item names and history file names lower case; parsing accepts either.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

class UUID {
public:
    // A new random (version 4) identifier from the system's secure random source.
    UUID();
    explicit UUID(const std::array<uint8_t, 16>& bytes)
        : bytes_(bytes) {}

    // Hyphenated form only, either letter case; absent for anything else.
    static std::optional<UUID> fromString(std::string_view text);

    std::string uuidString() const;      // upper case, as JSON and links carry it
    std::string lowercaseString() const; // lower case, as keychain item names carry it
    const std::array<uint8_t, 16>& bytes() const { return bytes_; }

    auto operator<=>(const UUID&) const = default;
    bool operator==(const UUID&) const = default;

private:
    std::array<uint8_t, 16> bytes_{};
};

} // namespace tw

template <> struct std::hash<tw::UUID> { size_t operator()(const tw::UUID& id) const noexcept; };
