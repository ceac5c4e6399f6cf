// The used share of a quota window, and its JSON form.
#include "Support/Model/NamedWindow.hpp"

namespace tw {

namespace detail {

std::optional<double> usedPercentOf(double used, std::optional<double> limit) {
    // Written as "not greater" so that a NaN limit gives absent rather than slipping through.
    if (!limit || !(*limit > 0)) {
        return std::nullopt;
    }
    const double percent = used / *limit * 100;
    if (!(percent >= 0)) {
        return 0.0; // negative, or NaN from a NaN or infinite operand
    }
    return percent > 100 ? 100.0 : percent;
}

} // namespace detail

std::optional<double> NamedWindow::usedPercent() const {
    return detail::usedPercentOf(used, limit);
}

} // namespace tw

namespace tw {

void NamedWindow::encode(JSONEncoder::KeyedContainer& c) const {
    c.encode("id", id);
    c.encode("title", title);
    c.encode("used", used);
    c.encodeIfPresent("limit", limit);
    c.encode("unit", unit);
    c.encodeIfPresent("resetsAt", resetsAt);
}

NamedWindow NamedWindow::decode(const JSONDecoder::KeyedContainer& c) {
    NamedWindow window;
    window.id = c.decode<std::string>("id");
    window.title = c.decode<std::string>("title");
    window.used = c.decode<double>("used");
    window.limit = c.decodeIfPresent<double>("limit");
    window.unit = c.decode<UsageUnit>("unit");
    window.resetsAt = c.decodeIfPresent<Date>("resetsAt");
    return window;
}

} // namespace tw
