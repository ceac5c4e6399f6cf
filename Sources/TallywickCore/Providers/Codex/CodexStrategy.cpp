// The Codex fetch: auth file, one usage request, status mapping, and the session projects.
#include "Providers/Codex/CodexStrategy.hpp"

#include "Foundation/Environment.hpp"
#include "Foundation/SmallFile.hpp"
#include "Providers/Codex/CodexCredentials.hpp"
#include "Providers/Codex/CodexDescriptor.hpp"
#include "Providers/Codex/CodexUsage.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/ProviderError.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"

namespace tw {

// Turns the stored Codex sign-in into a usage snapshot: it reads the auth file, sends one request,
// decodes the answer and attaches the session projects. Each step of `fetch` needs the one before
// it, and a failure throws, so the session logs are scanned only after a usable response. The
// scanner is held by plain pointer and not owned, so it must outlive the strategy.
CodexStrategy::CodexStrategy()
    : CodexStrategy(CodexSessionScanner::shared()) {}

CodexStrategy::CodexStrategy(CodexSessionScanner& scanner)
    : scanner_(&scanner) {}

UsageSnapshot CodexStrategy::fetch(const FetchContext& context) const {
    const std::string provider(CodexDescriptor::providerName);
    const auto home = homeDirectory(context.environment);
    // No home directory and no readable file both end as an absent value, so both give the same
    // missing-credentials error.
    const auto stored = home ? detail::readSmallFile(*home / ".codex" / "auth.json") : std::nullopt;
    if (!stored) {
        throw ProviderError::missingCredentials(provider, "Run `codex` once to sign in, then refresh.");
    }
    const CodexCredentials credentials = CodexCredentials::parse(*stored);

    ProviderHTTP::Headers headers{{"Authorization", "Bearer " + credentials.accessToken}, {"User-Agent", "Tallywick"}};
    // An absent or empty account id sends no header at all rather than a blank one.
    if (credentials.accountID && !credentials.accountID->empty()) {
        headers.emplace("ChatGPT-Account-Id", *credentials.accountID);
    }
    const HTTPResponse response =
        context.send(ProviderHTTP::get(CodexDescriptor::usageURL(), std::move(headers), timeout));
    // Tested before the general mapping, so that a refused token is reported as invalid
    // credentials.
    if (response.statusCode == 401 || response.statusCode == 403) {
        throw ProviderError::invalidCredentials(provider);
    }
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider, response, context.now);
    }
    const UsageSnapshot snapshot =
        ProviderHTTP::decode<CodexUsage>(response, provider).snapshot(context.accountID, id(), context.now);
    return snapshot.withProjects(scanner_->projects(context.environment, context.now));
}

} // namespace tw
