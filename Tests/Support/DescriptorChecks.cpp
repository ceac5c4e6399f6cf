// The descriptor checks the provider families share.
#include "Support/DescriptorChecks.hpp"

#include <gtest/gtest.h>

namespace tw::test {

void expectOneStrategy(const ProviderDescriptor& descriptor, std::string_view id, std::string_view displayName) {
    ASSERT_EQ(descriptor.strategies.size(), 1u);
    EXPECT_EQ(descriptor.strategies[0]->id(), id);
    EXPECT_EQ(descriptor.strategies[0]->displayName(), displayName);
}

void expectEndpoints(const ProviderDescriptor& descriptor, const std::vector<std::string>& displays) {
    std::vector<std::string> endpoints;
    for (const EndpointDoc& endpoint : descriptor.endpoints) {
        endpoints.push_back(endpoint.display());
        EXPECT_FALSE(endpoint.purpose.empty());
    }
    EXPECT_EQ(endpoints, displays);
}

void expectSecureLinks(const ProviderDescriptor& descriptor) {
    EXPECT_TRUE(descriptor.docURL.starts_with("https://")) << descriptor.docURL;
    ASSERT_TRUE(descriptor.dashboardURL.has_value());
    EXPECT_TRUE(descriptor.dashboardURL->starts_with("https://")) << *descriptor.dashboardURL;
}

} // namespace tw::test
