// The one-row description of a provider read by one authenticated GET that returns one JSON
// object: identity, presentation, request builder and response parser. The family turns it into
// the provider's descriptor with a single SimpleBalanceStrategy.
#pragma once

#include "HostAPI/HTTPRequest.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/CredentialField.hpp"
#include "Providers/ProviderDescriptor.hpp"
#include "Providers/ProviderID.hpp"
#include "Providers/Shared/BalanceReading.hpp"
#include "Providers/SourceKind.hpp"
#include "Providers/UsageUnit.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tw {

struct FetchContext;

struct SimpleBalanceSpec {
    // Builds the one request from the trimmed key; may run on any thread.
    using Request = std::function<HTTPRequest(const std::string& key)>;
    // Reads a status-200 answer; may run on any thread.
    using Parse = std::function<BalanceReading(const HTTPResponse&, const FetchContext&)>;

    ProviderID id{};
    // The display name, also the provider name in every error of the family.
    std::string name;
    // The balance's unit when the parser reports none.
    UsageUnit unit{};
    Request request;
    Parse parse;
    CredentialField field;
    std::string docURL;
    // yyyy-MM-dd.
    std::string docCheckedAt;
    std::string endpointDisplayURL;
    std::string endpointPurpose;
    std::vector<std::string> allowedHosts;
    // 0xRRGGBB.
    uint32_t accentHex = 0;
    std::string symbolName;
    std::optional<std::string> dashboardURL;
    std::optional<std::string> caveat;
    // Seconds.
    double minimumRefresh = 0;
    SourceKind source = SourceKind::api;

    // Fields in the stored order above, the two functions last as the initializer takes them.
    static SimpleBalanceSpec make(ProviderID id, std::string name, UsageUnit unit, CredentialField field,
                                  std::string docURL, std::string docCheckedAt, std::string endpointDisplayURL,
                                  std::string endpointPurpose, std::vector<std::string> allowedHosts,
                                  uint32_t accentHex, std::string symbolName, std::optional<std::string> dashboardURL,
                                  std::optional<std::string> caveat, double minimumRefresh, SourceKind source,
                                  Request request, Parse parse);

    // The provider's descriptor: an apiKey credential with `field`, the cost side, one GET endpoint,
    // no complaint or host override, not window-bound, and one SimpleBalanceStrategy holding this
    // spec. Members build it once, on first use.
    ProviderDescriptor descriptor() const;
};

} // namespace tw
