// The registrar test context and readers.
#include "TallywickCoreTests/Providers/Registrars/RegistrarHarness.hpp"

#include "HostAPI/NullLogger.hpp"
#include "Support/InMemoryKeychain.hpp"
#include "Support/TestDates.hpp"

namespace tw::test {

// Builds a fetch context on the fixture's scripted HTTP client and gives two helpers for checking
// a sent request and reading back listed names; http is declared before context in the struct, so
// it already exists when the initializer list hands it over.
RegistrarFixture::RegistrarFixture(const ProviderDescriptor& descriptor, std::optional<std::string> secret,
                                   std::optional<std::string> secondarySecret)
    : context(fetchContext({"0B7E3C2A-5D1F-4A8B-9C6E-2F4D8A1B3C5E", "Domains", dateAt("2026-11-06T09:30:00Z")},
                           descriptor.allowedHosts, http, std::move(secret), std::move(secondarySecret))) {
    context.keychain = std::make_shared<InMemoryKeychain>();
    context.logger = std::make_shared<NullLogger>();
}

void expectRegistrarRequest(const RecordedRequest& request, const FetchContext& context,
                            const std::map<std::string, std::string>& headers) {
    // These are non-fatal checks, so one call reports each field that differs instead of stopping
    // at the first.
    EXPECT_EQ(request.method(), "GET");
    EXPECT_FALSE(request.request.body.has_value());
    EXPECT_EQ(request.request.timeout, 15);
    EXPECT_EQ(request.allowedHosts, context.allowedHosts);
    EXPECT_EQ(request.request.headers, headers);
}

// Order and repeated names are kept, so a comparison also catches a reordered or doubled record.
std::vector<std::string> names(const std::vector<DomainRecord>& records) {
    std::vector<std::string> result;
    result.reserve(records.size());
    for (const DomainRecord& record : records) {
        result.push_back(record.name);
    }
    return result;
}

} // namespace tw::test
