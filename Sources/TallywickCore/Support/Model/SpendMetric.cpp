// Recomputing window metrics from per-day values.
#include "Support/Model/SpendMetric.hpp"

#include <algorithm>

namespace tw {
namespace {

// A day carries an id when its map is present, not empty and holds the key.
bool carries(const DailySpend& day, const std::string& id) {
    // The presence test has to come first, since the two tests after it dereference the optional
    // map.
    return day.metrics && !day.metrics->empty() && day.metrics->contains(id);
}

bool anyCarries(std::span<const DailySpend> days, const std::string& id) {
    return std::any_of(days.begin(), days.end(), [&](const DailySpend& day) { return carries(day, id); });
}

// Days without the id add nothing, so 0 can mean a true zero or no carrier at all; a caller that
// must tell them apart asks `anyCarries` first.
double sumOf(std::span<const DailySpend> days, const std::string& id) {
    double sum = 0;
    for (const auto& day : days) {
        if (carries(day, id)) {
            sum += day.metrics->at(id);
        }
    }
    return sum;
}

// The size check is what makes reading ids 0 and 1 in `narrow` valid; a list of another length is
// treated there as a plain metric.
bool isRatio(const SpendMetric& metric) {
    return metric.ratioOf && metric.ratioOf->size() == 2;
}

} // namespace

std::map<std::string, double> SpendMetric::zeros(std::span<const std::string> ids) {
    std::map<std::string, double> result;
    for (const auto& id : ids) {
        result.emplace(id, 0.0);
    }
    return result;
}

std::optional<std::vector<SpendMetric>> SpendMetric::narrow(const std::optional<std::vector<SpendMetric>>& metrics,
                                                            std::span<const DailySpend> all,
                                                            std::span<const DailySpend> slice) {
    if (!metrics) {
        return std::nullopt;
    }
    std::vector<SpendMetric> result;
    result.reserve(metrics->size());
    for (const auto& metric : *metrics) {
        SpendMetric narrowed = metric;
        if (isRatio(metric)) {
            const auto& numerator = (*metric.ratioOf)[0];
            const auto& denominator = (*metric.ratioOf)[1];
            // Tested against the full series, not the slice: a ratio the series carries but this
            // slice lacks becomes 0 and stays in the list.
            if (!anyCarries(all, numerator) || !anyCarries(all, denominator)) {
                continue;
            }
            const double below = sumOf(slice, denominator);
            // Sums are divided, not daily quotients averaged: sales of 100 from 2 orders and 50
            // from 3 give 150 / 5 = 30, where averaging 50 and 16.67 would give 33.33. A zero,
            // negative or NaN denominator gives 0.
            narrowed.value = below > 0 ? sumOf(slice, numerator) / below : 0.0;
        } else if (anyCarries(all, metric.id)) {
            narrowed.value = sumOf(slice, metric.id);
        }
        result.push_back(std::move(narrowed));
    }
    return result;
}

std::vector<SpendMetric> SpendMetric::totals(const std::optional<std::vector<SpendMetric>>& metrics,
                                             std::span<const DailySpend> days) {
    // The same days serve as series and slice, so a plain metric keeps its incoming value only
    // when none of these days carries it.
    return narrow(metrics, days, days).value_or(std::vector<SpendMetric>{});
}

void SpendMetric::encode(JSONEncoder::KeyedContainer& c) const {
    c.encode("id", id);
    c.encode("title", title);
    c.encode("value", value);
    c.encode("kind", kind);
    c.encodeIfPresent("ratioOf", ratioOf);
}

SpendMetric SpendMetric::decode(const JSONDecoder::KeyedContainer& c) {
    SpendMetric metric;
    metric.id = c.decode<std::string>("id");
    metric.title = c.decode<std::string>("title");
    metric.value = c.decode<double>("value");
    metric.kind = c.decode<Kind>("kind");
    metric.ratioOf = c.decodeIfPresent<std::vector<std::string>>("ratioOf");
    return metric;
}

bool SpendMetric::isCharted(std::span<const DailySpend> days) const {
    if (ratioOf) {
        return false;
    }
    return anyCarries(days, id);
}

} // namespace tw
