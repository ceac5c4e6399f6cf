// One input the user fills in when connecting an account: its label, example, help and setup steps.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tw {

struct CredentialField {
    std::string title;
    // The example shown inside the empty input (such as the form a key starts with).
    std::string placeholder;
    // Where in the provider's console the credential is made and what rights it needs.
    std::string help;
    // The page where the user makes the credential.
    std::optional<std::string> obtainURL;
    // The input may stay empty.
    bool optional = false;
    // Setup steps shown for this input, in order; possibly empty.
    std::vector<std::string> steps;
    // The value names an account or a site rather than unlocking it ("Not a secret"), so it is typed
    // into a plain input instead of a masked one.
    bool isPublic = false;

    bool operator==(const CredentialField&) const = default;
};

} // namespace tw
