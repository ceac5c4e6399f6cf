// The kind table and the family sizes.
#include "WidgetKind.hpp"

#include <algorithm>

namespace tw {

// Holds the fixed table of widget kinds and answers lookups by id, by kind string, by family and
// by family name. The table is built on the first call of all() and does not change afterwards, so
// the references that all() and of() hand out stay valid while the process runs normally. Family
// names and sizes do not come from the table but from switches of their own, so a new family has
// to be added to each of them.
bool WidgetKind::supports(WidgetFamily family) const {
    return std::find(families.begin(), families.end(), family) != families.end();
}

const std::vector<WidgetKind>& WidgetKind::all() {
    using F = WidgetFamily;
    static const std::vector<WidgetKind> kinds{
        {Id::ledger,
         "TallywickLedger",
         "Ledger",
         "Money in against money out, per currency.",
         WidgetConfiguration::tag,
         {F::small, F::medium}},
        {Id::account,
         "TallywickAccount",
         "Account",
         "One account's figure and trend. Large adds its breakdown.",
         WidgetConfiguration::account,
         {F::small, F::medium, F::large}},
        {Id::trend,
         "TallywickTrend",
         "Trend",
         "Any figure charted by day: revenue, orders, refunds.",
         WidgetConfiguration::figure,
         {F::medium, F::large}},
        {Id::metric,
         "TallywickMetric",
         "Metric",
         "One number, large: MRR, today's revenue, credits left.",
         WidgetConfiguration::figure,
         {F::small}},
        {Id::balances,
         "TallywickBalances",
         "Balances",
         "The accounts closest to running out.",
         WidgetConfiguration::none,
         {F::medium, F::large}},
    };
    return kinds;
}

// An id without a row gets the first one, the ledger, so a reference can be returned in every
// case.
const WidgetKind& WidgetKind::of(Id id) {
    for (const WidgetKind& kind : all()) {
        if (kind.id == id) {
            return kind;
        }
    }
    return all().front();
}

// The match is exact, and unlike of() an unknown string gives nothing instead of the first kind.
std::optional<WidgetKind::Id> WidgetKind::fromKindString(std::string_view kind) {
    for (const WidgetKind& entry : all()) {
        if (entry.kind == kind) {
            return entry.id;
        }
    }
    return std::nullopt;
}

std::string_view WidgetKind::familyName(WidgetFamily family) {
    switch (family) {
    case WidgetFamily::small:
        return "small";
    case WidgetFamily::medium:
        return "medium";
    case WidgetFamily::large:
        return "large";
    }
    // Reached only by a value outside the enum; size() falls back to the small tile in the same
    // way.
    return "small";
}

std::optional<WidgetFamily> WidgetKind::familyFromName(std::string_view name) {
    // Compares against familyName, so the spellings stand in one place, but a new family is found
    // only once it is in this list.
    for (const WidgetFamily family : {WidgetFamily::small, WidgetFamily::medium, WidgetFamily::large}) {
        if (familyName(family) == name) {
            return family;
        }
    }
    return std::nullopt;
}

std::array<int, 2> WidgetKind::size(WidgetFamily family) {
    switch (family) {
    case WidgetFamily::small:
        return {170, 170};
    case WidgetFamily::medium:
        return {364, 170};
    case WidgetFamily::large:
        return {364, 382};
    }
    return {170, 170};
}

} // namespace tw
