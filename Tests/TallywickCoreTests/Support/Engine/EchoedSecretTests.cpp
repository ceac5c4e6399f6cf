// A server that repeats the credentials it was sent, in its body, a header or a redirect location,
// must not get them into any text the system keeps or shows: the account's error, the log, the
// request log, the support report, a connection test or a diagnosis. The keys used have shapes no
// pattern rule knows (plain hex, a JWT), so only the fetch's own record of its values can catch them.
#include "CryptoKit/Base64.hpp"
#include "Foundation/URL.hpp"
#include "Support/Diagnostics/DiagnosticReport.hpp"
#include "TallywickCoreTests/Support/Engine/UsageCoordinatorHarness.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tw {
namespace {

using namespace test::coordinator;
using test::Reply;

constexpr const char* tokenURL = "https://api.example.com/token";
// What the token exchange hands back: a bearer token the account never stored.
const std::string exchangedToken = "eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJhY2N0LTQ0MTkifQ.Zm9yZ2VkLXNpZ25hdHVyZS12YWx1ZQ";

struct Sent {
    HTTPRequest request;
    // The values a server could echo from this request.
    std::vector<std::string> secrets;
};

// How a provider presents its credentials; each builds the usage request from the key and second value.
struct Transport {
    const char* name;
    bool pair;
    std::function<Sent(const FetchContext&, const std::string& key)> build;
};

HTTPRequest usageRequest(std::string url, ProviderHTTP::Headers headers) {
    return ProviderHTTP::get(*URL::make(url), std::move(headers), 15);
}

const Transport transports[] = {
    {"bearer header", false,
     [](const FetchContext&, const std::string& key) {
         return Sent{usageRequest(usageURL, {{"Authorization", "Bearer " + key}}), {key}};
     }},
    {"own header", false,
     [](const FetchContext&, const std::string& key) {
         return Sent{usageRequest(usageURL, {{"AccessKey", key}}), {key}};
     }},
    {"basic pair", true,
     [](const FetchContext& c, const std::string& key) {
         const std::string second = *c.secondarySecret;
         const std::string basic = Base64::encode(key + ":" + second);
         return Sent{usageRequest(usageURL, {{"Authorization", "Basic " + basic}}), {key, second, basic}};
     }},
    {"query item", false,
     [](const FetchContext&, const std::string& key) {
         return Sent{usageRequest(std::string(usageURL) + "?api_key=" + detail::percentEncodedUnreserved(key), {}),
                     {key}};
     }},
    {"exchanged token", false,
     [](const FetchContext& c, const std::string& key) {
         const std::string form = "grant_type=client_credentials&client_secret=" + key;
         const HTTPResponse token =
             c.send(ProviderHTTP::post(*URL::make(tokenURL), std::vector<uint8_t>(form.begin(), form.end()),
                                       {{"Content-Type", "application/x-www-form-urlencoded"}}, 15));
         return Sent{usageRequest(usageURL, {{"Authorization", "Bearer " + token.bodyText()}}),
                     {key, token.bodyText()}};
     }},
};

ProviderDescriptor descriptorFor(const Transport& transport) {
    ProviderDescriptor descriptor;
    descriptor.id = ProviderID::baseten;
    descriptor.displayName = "Baseten";
    descriptor.unit = UsageUnit::credits;
    descriptor.credentialKind = transport.pair ? CredentialKind::apiKeyPair(field("Key"), field("Secret"), true)
                                               : CredentialKind::apiKey(field("API key"));
    descriptor.allowedHosts = {"api.example.com"};
    descriptor.strategies = {std::make_shared<ClosureStrategy>(
        "baseten.usage", "Usage", std::nullopt, [&transport](const FetchContext& c) -> UsageSnapshot {
            const std::string key = c.requireSecret(ProviderError::missingCredentials("Baseten", "Paste a key."));
            const HTTPResponse response = c.send(transport.build(c, key).request);
            throw ProviderHTTP::mapStatus("Baseten", response, c.now);
        })};
    return descriptor;
}

// Every way the values may come back: as sent, percent-encoded, in JSON.
std::string echoOf(const std::vector<std::string>& secrets) {
    std::string text;
    for (const std::string& secret : secrets) {
        text += " got " + secret + " (" + detail::percentEncodedUnreserved(secret) + R"() {"key":")" + secret + "\"}";
    }
    return text;
}

struct Answer {
    const char* name;
    std::function<Reply(const std::vector<std::string>& secrets)> reply;
};

std::map<std::string, std::string> echoHeaders(const std::vector<std::string>& secrets) {
    return {{"X-Echo", echoOf(secrets)}, {"WWW-Authenticate", "Bearer error=\"invalid_token\", token=" + secrets[0]}};
}

const Answer answers[] = {
    {"400", [](const auto& s) { return Reply::status(400, "bad request:" + echoOf(s), echoHeaders(s)); }},
    {"403", [](const auto& s) { return Reply::status(403, "forbidden for" + echoOf(s), echoHeaders(s)); }},
    {"500", [](const auto& s) { return Reply::status(500, "<html>" + echoOf(s) + "</html>", echoHeaders(s)); }},
    {"503", [](const auto& s) { return Reply::status(503, echoOf(s), echoHeaders(s)); }},
    {"refused redirect",
     [](const auto& s) {
         auto headers = echoHeaders(s);
         headers["Location"] = "https://login.elsewhere.example.net/" + s[0] + "?token=" + s[0] +
                               "&next=" + detail::percentEncodedUnreserved(s.back());
         return Reply::status(302, "Moved to https://login.elsewhere.example.net/" + s[0] + echoOf(s), headers);
     }},
};

const std::pair<const char*, const char*> keys[] = {
    {"plain hex key", "3f9a1c0e7b2d4a6f8e1c3b5d7a9f0e2c"},
    {"JWT-shaped token", "eyJ0eXAiOiJKV1QifQ.eyJvcmciOiJ0YWxseS0yOSJ9.c2lnbmVkLWJ5LXRoZS1zZXJ2ZXI"},
};
constexpr const char* second = "c7e2a9b4f1d8063e5a7c9b2d4f6e8a0b";

TEST(EchoedSecret, noTextOfAFetchHoldsTheValuesItSent) {
    for (const auto& [keyName, key] : keys) {
        for (const Transport& transport : transports) {
            for (const Answer& answer : answers) {
                SCOPED_TRACE(std::string(keyName) + ", " + transport.name + ", " + answer.name);
                Harness h;
                const ProviderDescriptor descriptor = descriptorFor(transport);
                const detail::ScopedDescriptorOverride scope(descriptor.id, &descriptor);
                const AccountConfig account = h.add(descriptor.id, "Echo", std::string(key));
                h.keychain->store(account.secondaryKeychainReference(), second);

                // The values the request carries, as the strategy built them.
                std::vector<std::string> secrets{key, exchangedToken};
                if (transport.name != std::string("exchanged token")) {
                    FetchContext offline;
                    offline.secondarySecret = second;
                    secrets = transport.build(offline, key).secrets;
                }
                h.http->always(tokenURL, Reply::status(200, exchangedToken));
                h.http->always(usageURL, answer.reply(secrets));

                h.coordinator->refresh(account.id, false, RefreshReason::manual, start);
                const AccountState state = h.state(account);
                ASSERT_TRUE(state.errorMessage.has_value());
                const auto probe = h.coordinator->probe(account.id, std::nullopt, std::nullopt, {}, start);
                const auto diagnosis = h.coordinator->diagnose(account.id, false, start);
                ASSERT_TRUE(probe && diagnosis);

                std::vector<std::string> texts{*state.errorMessage, test::readFile(h.dir / "network.jsonl")};
                std::string log;
                for (const test::CapturedLine& line : h.logger->lines()) {
                    texts.push_back(line.rawMessage);
                    log += line.message + "\n";
                }
                texts.push_back(DiagnosticReport::render("0.1.0", {}, {DiagnosticReport::AccountLine::from(state)}, log,
                                                         {}, start));
                for (const FetchOutcome* outcome : {&*probe, &*diagnosis}) {
                    ASSERT_NE(outcome->error, nullptr);
                    texts.push_back(outcome->error->what());
                    for (const FetchOutcome::Attempt& attempt : outcome->attempts) {
                        texts.push_back(attempt.message.value_or(""));
                    }
                }
                // The error keeps its case: a 403 still asks the user for a better key.
                EXPECT_EQ(probe->as<ProviderError>() != nullptr, true);
                EXPECT_EQ(probe->as<ProviderError>()->isInsufficientPermissions(), answer.name == std::string("403"));
                EXPECT_NE(state.errorMessage->find("<redacted>"), std::string::npos) << *state.errorMessage;

                for (const std::string& text : texts) {
                    for (const std::string& secret : secrets) {
                        EXPECT_EQ(text.find(secret.substr(0, 8)), std::string::npos) << text;
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace tw
