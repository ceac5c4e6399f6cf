// The Magnific provider: a team's credit consumption per day and per tool, read with an API key,
// and, after an optional browser sign-in, its remaining credits and plan read over MCP. The hosts
// and pages of the service live here and nowhere else.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

struct MagnificDescriptor {
    static const ProviderDescriptor& descriptor();

    MagnificDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Magnific";

    // The service's three hosts: its API, its MCP server and its authorization server.
    static constexpr std::string_view apiHost = "api.magnific.ai";
    static constexpr std::string_view mcpHost = "mcp.magnific.ai";
    static constexpr std::string_view authorizationHost = "auth.magnific.ai";

    static constexpr std::string_view creditUsagePath = "/v1/analytics/team-credit-usage";
    static constexpr std::string_view mcpPath = "/mcp";

    // The API reference of the usage query, the organisation's API-key page and the pricing page.
    static constexpr std::string_view referenceURL =
        "https://docs.magnific.ai/api-reference/analytics/team-credit-usage";
    static constexpr std::string_view apiKeysURL = "https://magnific.ai/account/api-keys";
    static constexpr std::string_view pricingURL = "https://magnific.ai/pricing";

    // https://<apiHost>/v1/analytics/team-credit-usage and https://<mcpHost>/mcp, made once.
    static const URL& creditUsageURL();
    static const URL& mcpEndpoint();
};

} // namespace tw
