// Dates written the way people read them in test tables: RFC 3339 texts with their offset
// ("2025-09-07T01:00:00-03:00"), so each case states the wall time it means.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/RFC3339.hpp"

#include <stdexcept>
#include <string>
#include <string_view>

namespace tw::test {

inline Date dateAt(std::string_view rfc3339) {
    if (auto date = detail::parseRFC3339(rfc3339, detail::RFC3339Fraction::allowed)) {
        return *date;
    }
    throw std::invalid_argument("test date does not read: " + std::string(rfc3339));
}

} // namespace tw::test
