// The application's own date-time text. Written with plain day arithmetic rather than ICU: history
// and request-log lines write one per record.
#include "Foundation/ISO8601Format.hpp"

#include "Foundation/Numeric.hpp"
#include "Foundation/RFC3339.hpp"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

// 0001-01-01T00:00:00Z and 9999-12-31T23:59:59Z, in seconds since 2001.
constexpr int64_t firstWritable = detail::daysFromCivil(1, 1, 1) * 86400 - 978307200;
constexpr int64_t lastWritable = detail::daysFromCivil(10000, 1, 1) * 86400 - 978307200 - 1;

void put(char* at, int64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        at[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

} // namespace

std::string ISO8601Format::string(Date date) {
    // Floor on the seconds since 2001 themselves: converting to 1970 first could round a time just
    // before a whole second up onto it. Times beyond the four-digit years are written at the nearest end.
    const int64_t since2001 =
        std::clamp(saturatingInt64(std::floor(date.timeIntervalSinceReferenceDate)), firstWritable, lastWritable);
    const int64_t since1970 = since2001 + 978307200;
    const int64_t days = since1970 >= 0 ? since1970 / 86400 : (since1970 - 86399) / 86400;
    const int64_t secondOfDay = since1970 - days * 86400;
    const detail::CivilDate civil = detail::civilFromDays(days);

    std::string out = "0000-00-00T00:00:00Z";
    put(out.data(), civil.year, 4);
    put(out.data() + 5, civil.month, 2);
    put(out.data() + 8, civil.day, 2);
    put(out.data() + 11, secondOfDay / 3600, 2);
    put(out.data() + 14, secondOfDay / 60 % 60, 2);
    put(out.data() + 17, secondOfDay % 60, 2);
    return out;
}

std::optional<Date> ISO8601Format::parseInternetDateTime(std::string_view text) {
    return detail::parseRFC3339(text, detail::RFC3339Fraction::rejected);
}

} // namespace tw
