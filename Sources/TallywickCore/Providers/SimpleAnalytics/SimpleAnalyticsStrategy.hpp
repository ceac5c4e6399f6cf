// Reads one Simple Analytics website: its hostname taken from what the user typed (a plain name, an
// address or the address of its dashboard page), then one Stats API request whose daily histogram
// becomes visitors and page views per day.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/URL.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

class SimpleAnalyticsStrategy final : public UsageFetchStrategy {
public:
    static constexpr double timeout = 30;

    std::string id() const override { return "simple-analytics.stats"; }
    std::string displayName() const override { return "Stats API"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // The website's hostname, lower-cased: the host of the text (read as an https address when it
    // names no scheme), which must hold a "."; on the service's own hosts, the first path component
    // when it is itself exactly a host name with a ".", or the host itself without such a component.
    static std::optional<std::string> hostname(std::string_view text);

    // "/<hostname>.json" on the Stats API host, the name as one encoded path segment, with the
    // request's query for the days `from` to `to`. Absent when the parts make no URL.
    static std::optional<URL> statsURL(std::string_view hostname, std::string_view from, std::string_view to);

    // The `days` days ending today on the shared calendar. parseFailed when the body is not a JSON
    // object; apiError with status 200 when it says "ok" is false.
    static SpendSummary summarize(const HTTPResponse& response, Date now, int64_t days);
};

} // namespace tw
