// Reads Algolia's usage statistics per day over the spend window: billed search requests (all
// search requests less those Query Suggestions made, matched entry by entry) form the summary's
// series and the account's figure, and the latest record count is a window beside it.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw {

struct FetchContext;

class AlgoliaStrategy final : public UsageFetchStrategy {
public:
    static constexpr double timeout = 15;

    struct Usage {
        SpendSummary summary;
        std::optional<double> records;

        bool operator==(const Usage&) const = default;
    };

    // One entry of a statistic: its time in milliseconds since 1970 exactly as the service wrote
    // it, and its value.
    struct Point {
        double day = 0;
        double value = 0;

        bool operator==(const Point&) const = default;
    };

    std::string id() const override { return "algolia.search-requests"; }
    std::string displayName() const override { return "Usage API"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // The readable entries under `key` of the root object, in order; none when the key is missing
    // or holds anything but an array of objects. An entry whose "t" or "v" is no number is left out.
    static std::vector<Point> series(const nlohmann::json& root, std::string_view key);

    // Reads a 200 reply over the `days` days ending with the day of `now`. Throws parseFailed when
    // the body is not a JSON object.
    static Usage usage(const HTTPResponse& response, int64_t days, Date now, const Calendar& calendar);
};

} // namespace tw
