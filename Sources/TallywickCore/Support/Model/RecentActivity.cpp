// Revenue events; the constructor is the one place a currency code gets its canonical case.
#include "Support/Model/RecentActivity.hpp"

#include "Foundation/Text.hpp"

#include <utility>

namespace tw {

// Builds revenue events from their parts and moves them to and from keyed JSON. Construction turns
// a code such as "usd" into "USD", while decoding fills a default event field by field and so
// never passes through that step. Both JSON directions rely on the same key names.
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

void RecentActivity::encode(JSONEncoder::KeyedContainer& c) const {
    c.encode("id", id);
    c.encode("title", title);
    c.encode("detail", detail);
    c.encode("amount", amount);
    c.encode("currencyCode", currencyCode);
    c.encode("at", at);
    c.encode("kind", kind);
    // An absent change is omitted rather than written as 0, so decoding can tell the two apart.
    c.encodeIfPresent("mrrDelta", mrrDelta);
}

RecentActivity RecentActivity::decode(const JSONDecoder::KeyedContainer& c) {
    RecentActivity event;
    event.id = c.decode<std::string>("id");
    event.title = c.decode<std::string>("title");
    event.detail = c.decode<std::string>("detail");
    event.amount = c.decode<double>("amount");
    event.currencyCode = c.decode<std::string>("currencyCode");
    event.at = c.decode<Date>("at");
    event.kind = c.decodeIfPresent<Kind>("kind").value_or(Kind::payment);
    event.mrrDelta = c.decodeIfPresent<double>("mrrDelta");
    return event;
}

} // namespace tw
