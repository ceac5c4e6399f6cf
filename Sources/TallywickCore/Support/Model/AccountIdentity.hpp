// Who a provider says the credentials belong to. Views show the parts they need; there is no
// joined form.
#pragma once

#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"
#include <optional>
#include <string>

namespace tw {

struct AccountIdentity {
    std::optional<std::string> email;
    // Organisation, team or workspace name.
    std::optional<std::string> organization;
    // Plan or tier name; some providers put a short status line here instead.
    std::optional<std::string> plan;

    // True when all three are absent; an empty text counts as present.
    bool isEmpty() const { return !email && !organization && !plan; }

    // Every key optional: an empty object is an identity with nothing known.
    void encode(JSONEncoder::KeyedContainer& c) const;
    static AccountIdentity decode(const JSONDecoder::KeyedContainer& c);

    bool operator==(const AccountIdentity&) const = default;
};

} // namespace tw
