// The program's own links, "tallywick://account/<id>" and "tallywick://<anything>": which account,
// if any, the popover opens on. Links of any other scheme are not ours and do nothing.
#pragma once

#include "Foundation/UUID.hpp"

#include <optional>
#include <string_view>

namespace tw {

struct DeepLink {
    // The account to focus; absent for the overview.
    std::optional<UUID> focus;

    bool operator==(const DeepLink&) const = default;

    static constexpr std::string_view scheme = "tallywick";
    // Absent when the text is not a link of our scheme (compared exactly). With the host "account",
    // the focus is the id in the last path component when that is one.
    static std::optional<DeepLink> parse(std::string_view text);
};

} // namespace tw
