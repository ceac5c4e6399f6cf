// The Claude Code snapshot from the local logs alone, for when the plan windows cannot be read:
// today's spend at API rates, with the windows marked as not read.
#pragma once

#include "Providers/ClaudeCode/ClaudeCodeLogScanner.hpp"
#include "Providers/UsageFetchStrategy.hpp"

namespace tw {

class ClaudeCodeLocalLogStrategy final : public UsageFetchStrategy {
public:
    ClaudeCodeLocalLogStrategy();
    explicit ClaudeCodeLocalLogStrategy(ClaudeCodeLogScanner& scanner);

    std::string id() const override { return "claude-code.local-logs"; }
    std::string displayName() const override { return "Local session logs"; }
    // Throws ProviderError::notAvailable when the logs give no summary.
    UsageSnapshot fetch(const FetchContext& context) const override;
    bool shouldFallback(const std::exception&) const override { return true; }

private:
    ClaudeCodeLogScanner* scanner_;
};

} // namespace tw
