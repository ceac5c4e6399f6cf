// Reads the Claude Code plan windows from its usage service with the token Claude Code keeps on
// this machine, then adds the spend, activity and projects of the local logs.
#pragma once

#include "Providers/ClaudeCode/ClaudeCodeCredentials.hpp"
#include "Providers/ClaudeCode/ClaudeCodeLogScanner.hpp"
#include "Providers/UsageFetchStrategy.hpp"

namespace tw {

struct FetchContext;

class ClaudeCodeStrategy final : public UsageFetchStrategy {
public:
    // The version sent after "claude-code/" unless the account's "claudeVersion" override says otherwise.
    static constexpr std::string_view defaultVersion = "2.1.0";
    static constexpr double timeout = 20;

    // The descriptor's strategy reads the process-wide scanner; tests pass their own.
    ClaudeCodeStrategy();
    explicit ClaudeCodeStrategy(ClaudeCodeLogScanner& scanner);

    std::string id() const override { return "claude-code.oauth-usage"; }
    std::string displayName() const override { return "Claude Code OAuth token"; }
    UsageSnapshot fetch(const FetchContext& context) const override;
    // Every failure hands over to the local logs.
    bool shouldFallback(const std::exception&) const override { return true; }

    // The credential file under the home folder, else the keychain item "Claude Code-credentials"
    // (with the context's interaction switch). Throws ProviderError: missingCredentials when
    // neither exists, notAvailable with the keychain's own text when the keychain refuses.
    static ClaudeCodeCredentials readCredentials(const FetchContext& context);

private:
    ClaudeCodeLogScanner* scanner_;
};

} // namespace tw
