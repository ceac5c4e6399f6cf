// The token path of the Claude Code provider: credential chain, one usage request, status mapping,
// and the local-log figures attached afterwards.
#include "Providers/ClaudeCode/ClaudeCodeStrategy.hpp"

#include "Foundation/Environment.hpp"
#include "Foundation/SmallFile.hpp"
#include "HostAPI/KeychainError.hpp"
#include "Providers/ClaudeCode/ClaudeCodeDescriptor.hpp"
#include "Providers/ClaudeCode/ClaudeCodeUsage.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/ProviderError.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"

namespace tw {
namespace {

// The lookup in readCredentials matches on this exact service name, and with no account given the
// service alone selects the item.
constexpr std::string_view keychainService = "Claude Code-credentials";

} // namespace

ClaudeCodeStrategy::ClaudeCodeStrategy()
    : ClaudeCodeStrategy(ClaudeCodeLogScanner::shared()) {}

// Only the address is kept, so the scanner passed in must outlive this strategy.
ClaudeCodeStrategy::ClaudeCodeStrategy(ClaudeCodeLogScanner& scanner)
    : scanner_(&scanner) {}

ClaudeCodeCredentials ClaudeCodeStrategy::readCredentials(const FetchContext& context) {
    const std::string provider(ClaudeCodeDescriptor::providerName);
    if (const auto home = homeDirectory(context.environment)) {
        if (const auto stored = detail::readSmallFile(*home / ".claude" / ".credentials.json")) {
            // A file that does not hold a usable token only sends the search on to the keychain.
            try {
                return ClaudeCodeCredentials::parse(*stored);
            } catch (const ProviderError&) {
            }
        }
    }
    // An empty optional after the call means there is no such item, while a refusal arrives as an
    // exception. The two lead to different errors below. An item that exists but holds no bytes
    // still goes on to the parser.
    std::optional<std::vector<uint8_t>> item;
    try {
        item = context.keychain->readForeign(keychainService, std::nullopt, context.allowsInteraction);
    } catch (const KeychainError& error) {
        throw ProviderError::notAvailable(provider, error.what());
    }
    if (!item) {
        throw ProviderError::missingCredentials(provider, std::string(ClaudeCodeDescriptor::signInHint));
    }
    // No catch here, unlike for the file: the keychain is the last source, so a parse failure ends
    // the fetch. The view borrows the item's bytes, which live until the return.
    return ClaudeCodeCredentials::parse(std::string_view(reinterpret_cast<const char*>(item->data()), item->size()));
}

UsageSnapshot ClaudeCodeStrategy::fetch(const FetchContext& context) const {
    const std::string provider(ClaudeCodeDescriptor::providerName);
    const ClaudeCodeCredentials credentials = readCredentials(context);

    const auto version = context.overrides.find("claudeVersion");
    // With no override the header reads "claude-code/2.1.0". An override is appended unchecked,
    // even when it is empty.
    const std::string userAgent =
        "claude-code/" + (version != context.overrides.end() ? version->second : std::string(defaultVersion));
    const HTTPRequest request = ProviderHTTP::get(ClaudeCodeDescriptor::usageURL(),
                                                  {{"Authorization", "Bearer " + credentials.accessToken},
                                                   {"Content-Type", "application/json"},
                                                   {"anthropic-beta", "oauth-2025-04-20"},
                                                   {"User-Agent", userAgent}},
                                                  timeout);
    const HTTPResponse response = context.send(request);
    // Exactly 200 counts as success; another 2xx, such as 204, is thrown as a mapped status as
    // well.
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider, response, context.now);
    }
    // The view points into response.body, so response has to stay alive while the body is parsed.
    const std::string_view body(reinterpret_cast<const char*>(response.body.data()), response.body.size());
    UsageSnapshot snapshot = ClaudeCodeUsage::parse(body, context.now)
                                 .snapshot(context.accountID, id(), credentials.subscriptionType, context.now);
    // The logs are consulted only after the request has succeeded and parsed, so a failed fetch
    // costs no scan. A scan made for the summary also stores the projects that the last call
    // returns. All three calls get the same context.now, so their figures refer to one instant.
    snapshot = snapshot.withSpendSummary(scanner_->summary(context.environment, context.now));
    snapshot = snapshot.withActivity(scanner_->activity(context.environment, context.now));
    return snapshot.withProjects(scanner_->projects(context.environment, context.now));
}

} // namespace tw
