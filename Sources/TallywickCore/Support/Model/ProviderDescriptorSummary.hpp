// The facts of a provider that travel with every account state: how to name it, draw it and which
// totals its figures join. A copy of part of the provider's static descriptor, nothing more.
#pragma once

#include "Providers/LedgerSide.hpp"
#include "Providers/ProviderID.hpp"
#include "Providers/SourceKind.hpp"
#include "Providers/UsageUnit.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tw {

struct ProviderDescriptor;

struct ProviderDescriptorSummary {
    ProviderID id{};
    std::string displayName;
    // The unit of the provider's main figure.
    UsageUnit unit = UsageUnit::usd;
    LedgerSide ledgerSide = LedgerSide::cost;
    // 0xRRGGBB.
    uint32_t accentHex = 0;
    std::string symbolName;
    std::optional<std::string> dashboardURL;
    SourceKind source = SourceKind::api;
    // A one-line caveat shown under the figures.
    std::optional<std::string> caveat;

    ProviderDescriptorSummary() = default;
    // The nine fields of the same names; nothing else of the descriptor.
    explicit ProviderDescriptorSummary(const ProviderDescriptor& descriptor);
    ProviderDescriptorSummary(ProviderID id, std::string displayName, UsageUnit unit, LedgerSide ledgerSide,
                              uint32_t accentHex, std::string symbolName, std::optional<std::string> dashboardURL,
                              SourceKind source, std::optional<std::string> caveat)
        : id(id)
        , displayName(std::move(displayName))
        , unit(unit)
        , ledgerSide(ledgerSide)
        , accentHex(accentHex)
        , symbolName(std::move(symbolName))
        , dashboardURL(std::move(dashboardURL))
        , source(source)
        , caveat(std::move(caveat)) {}

    bool operator==(const ProviderDescriptorSummary&) const = default;
};

} // namespace tw
