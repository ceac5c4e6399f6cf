// What the eye button of the secret field shows and says in each of its two states. Qt-free.
#pragma once

#include <string_view>

namespace tw::detail {

struct SecretFieldPresentation {
    std::string_view symbolName;
    std::string_view tooltip;
    std::string_view accessibleLabel;

    static SecretFieldPresentation forState(bool revealed);
};

} // namespace tw::detail
