// Eye button texts.
#include "DesignSystem/SecretFieldPresentation.hpp"

namespace tw::detail {

// The texts name what a press will do next, and the views point at literals that never expire.
SecretFieldPresentation SecretFieldPresentation::forState(bool revealed) {
    if (revealed) {
        return {"eye.slash", "Hide", "Hide the key"};
    }
    return {"eye", "Show, to check a paste that may be cut short", "Show the key"};
}

} // namespace tw::detail
