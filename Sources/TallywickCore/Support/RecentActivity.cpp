// Revenue events; the constructor is the one place a currency code gets its canonical case.
#include "Support/RecentActivity.hpp"

#include "Foundation/Text.hpp"

#include <utility>

namespace tw {

RecentActivity::RecentActivity(std::string id, std::string title, std::string detail, double amount,
                               std::string_view currencyCode, Date at, Kind kind, std::optional<double> mrrDelta)
    : id(std::move(id))
    , title(std::move(title))
    , detail(std::move(detail))
    , amount(amount)
    , currencyCode(Text::asciiUppercased(currencyCode))
    , at(at)
    , kind(kind)
    , mrrDelta(mrrDelta) {}

} // namespace tw
