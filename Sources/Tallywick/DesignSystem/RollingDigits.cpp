// Rolling plan.
#include "DesignSystem/RollingDigits.hpp"

namespace tw::detail {

// Compares place by place: "128" to "131" gives false, true, true, while "99" to "100" gives three
// times true.
std::vector<bool> RollingDigits::changed(std::u16string_view before, std::u16string_view now) {
    std::vector<bool> result(now.size(), true);
    if (before.size() != now.size()) {
        return result;
    }
    for (size_t i = 0; i < now.size(); ++i) {
        result[i] = before[i] != now[i];
    }
    return result;
}

} // namespace tw::detail
