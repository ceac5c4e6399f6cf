// What the registrar tests share: a fetch context on the scripted HTTP client, the recorded pages
// under Fixtures/Providers, and short ways to read back what was sent and what was thrown.
#pragma once

#include "Foundation/URLComponents.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/ProviderDescriptor.hpp"
#include "Providers/ProviderError.hpp"
#include "Support/Model/DomainRecord.hpp"
#include "Support/ScriptedHTTP.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::test {

// One account of the descriptor's provider, fetched at a fixed time with the given key(s).
struct RegistrarFixture {
    std::shared_ptr<ScriptedHTTP> http = std::make_shared<ScriptedHTTP>();
    FetchContext context;

    explicit RegistrarFixture(const ProviderDescriptor& descriptor,
                              std::optional<std::string> secret = std::string(" tok-1 \n"),
                              std::optional<std::string> secondarySecret = std::nullopt);
};

// The text of Fixtures/Providers/<relative>.
std::string registrarPage(std::string_view relative);

// The decoded query items of a recorded request, in the order sent.
std::vector<URLQueryItem> queryItems(const RecordedRequest& request);
// Scheme, host and path of a recorded request, without its query.
std::string withoutQuery(const RecordedRequest& request);

// Every request GET, no body, 15 s, the descriptor's hosts, and exactly these headers.
void expectRegistrarRequest(const RecordedRequest& request, const FetchContext& context,
                            const std::map<std::string, std::string>& headers);

// The names of the records, in order.
std::vector<std::string> names(const std::vector<DomainRecord>& records);

// The ProviderError `body` throws; a test failure when it throws none.
template <class Body> ProviderError providerErrorOf(Body&& body) {
    try {
        body();
    } catch (const ProviderError& error) {
        return error;
    }
    ADD_FAILURE() << "no ProviderError was thrown";
    return ProviderError::notAvailable("", "nothing thrown");
}

} // namespace tw::test
