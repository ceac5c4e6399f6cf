// Numbers to text and back without the process locale (Qt adopts the user's locale, which would
// otherwise turn "12.50" into "12,50" in every printf and strtod).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct NumberText {
    // Shortest text that reads back as the same double ("0.1", "600", "1e+300").
    // Integral values print without a fraction. Non-finite values print "nan", "inf", "-inf".
    static std::string shortest(double value);
    // Like printf("%.<digits>f"): correctly rounded on the binary value, exact ties to even.
    static std::string fixed(double value, int digits);
    static std::string integer(int64_t value);

    // The C library's strtod in the "C" locale over the whole text: leading white space, a sign,
    // decimal or hexadecimal forms, "inf" and "nan" are accepted as strtod accepts them; any
    // unconsumed character makes the result absent. Callers that must refuse non-finite results
    // check for them.
    static std::optional<double> parseDouble(std::string_view text);
    // Base-10 integer with an optional sign over the whole text; absent on overflow.
    static std::optional<int64_t> parseInt64(std::string_view text);
};

} // namespace tw
