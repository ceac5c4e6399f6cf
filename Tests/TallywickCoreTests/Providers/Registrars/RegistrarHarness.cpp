// The registrar test context and readers.
#include "TallywickCoreTests/Providers/Registrars/RegistrarHarness.hpp"

#include "HostAPI/NullLogger.hpp"
#include "Support/InMemoryKeychain.hpp"
#include "Support/TempDirectory.hpp"
#include "Support/TestDates.hpp"

namespace tw::test {

RegistrarFixture::RegistrarFixture(const ProviderDescriptor& descriptor, std::optional<std::string> secret,
                                   std::optional<std::string> secondarySecret) {
    context.accountID = *UUID::fromString("0B7E3C2A-5D1F-4A8B-9C6E-2F4D8A1B3C5E");
    context.label = "Domains";
    context.secret = std::move(secret);
    context.secondarySecret = std::move(secondarySecret);
    context.allowedHosts = descriptor.allowedHosts;
    context.http = http;
    context.keychain = std::make_shared<InMemoryKeychain>();
    context.logger = std::make_shared<NullLogger>();
    context.now = dateAt("2026-11-06T09:30:00Z");
    context.windowDays = 30;
}

std::string registrarPage(std::string_view relative) {
    return readFile(std::string(TW_FIXTURES_DIR) + "/Providers/" + std::string(relative));
}

std::vector<URLQueryItem> queryItems(const RecordedRequest& request) {
    return URLComponents(request.request.url).queryItems.value_or(std::vector<URLQueryItem>{});
}

std::string withoutQuery(const RecordedRequest& request) {
    URLComponents components(request.request.url);
    components.queryItems.reset();
    return components.string().value_or("");
}

void expectRegistrarRequest(const RecordedRequest& request, const FetchContext& context,
                            const std::map<std::string, std::string>& headers) {
    EXPECT_EQ(request.method(), "GET");
    EXPECT_FALSE(request.request.body.has_value());
    EXPECT_EQ(request.request.timeout, 15);
    EXPECT_EQ(request.allowedHosts, context.allowedHosts);
    EXPECT_EQ(request.request.headers, headers);
}

std::vector<std::string> names(const std::vector<DomainRecord>& records) {
    std::vector<std::string> result;
    result.reserve(records.size());
    for (const DomainRecord& record : records) {
        result.push_back(record.name);
    }
    return result;
}

} // namespace tw::test
