// What the registrar tests share: a fetch context on the scripted HTTP client with a keychain and a
// logger, and short ways to check what was sent and read back what was listed.
#pragma once

#include "Providers/FetchContext.hpp"
#include "Providers/ProviderDescriptor.hpp"
#include "Providers/ProviderError.hpp"
#include "Support/Model/DomainRecord.hpp"
#include "Support/ProviderTesting.hpp"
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

// Every request GET, no body, 15 s, the descriptor's hosts, and exactly these headers.
void expectRegistrarRequest(const RecordedRequest& request, const FetchContext& context,
                            const std::map<std::string, std::string>& headers);

// The names of the records, in order.
std::vector<std::string> names(const std::vector<DomainRecord>& records);

} // namespace tw::test
