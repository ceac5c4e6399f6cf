// The Claude Code descriptor, built once.
#include "Providers/ClaudeCode/ClaudeCodeDescriptor.hpp"

#include "Providers/ClaudeCode/ClaudeCodeLocalLogStrategy.hpp"
#include "Providers/ClaudeCode/ClaudeCodeStrategy.hpp"
#include "Providers/Shared/LocalAssistantDescriptor.hpp"

#include <memory>

namespace tw {

// Holds the two service addresses and the fixed description of the Claude Code provider. Each is a
// function-local static, made on first use and shared afterwards, and `descriptor()` calls both
// address functions so that its endpoint list repeats no URL text. The addresses are dereferenced
// unchecked, so their constants must remain valid URLs.
const URL& ClaudeCodeDescriptor::usageURL() {
    static const URL url = *URL::make("https://api.anthropic.com/api/oauth/usage");
    return url;
}

const URL& ClaudeCodeDescriptor::profileURL() {
    static const URL url = *URL::make("https://api.anthropic.com/api/oauth/profile");
    return url;
}

const ProviderDescriptor& ClaudeCodeDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        // The shared helper supplies the base, and the assignments below it replace whatever it
        // put in those fields, so they have to come after the call.
        ProviderDescriptor d = detail::localAssistantDescriptor(
            ProviderID::claudeCode, std::string(providerName),
            "Reads the token Claude Code already stored on this computer. Nothing to paste.", usageURL());
        d.docURL = "https://docs.anthropic.com/en/docs/claude-code";
        d.docCheckedAt = "2026-09-15";
        d.endpoints = {
            {"GET", usageURL().absoluteString(), "five hour and seven day window utilisation"},
            {"GET", profileURL().absoluteString(), "account email, shown only on this row"},
        };
        d.dashboardURL = "https://claude.ai/settings/usage";
        d.accentHex = 0xD97757;
        d.symbolName = "chevron.left.forwardslash.chevron.right";
        d.caveat = "Unsupported source: reads Claude Code's own token. Anthropic may change it without notice.";
        // The log strategy stands second because it cannot give the plan windows, only spend.
        d.strategies = {std::make_shared<const ClaudeCodeStrategy>(),
                        std::make_shared<const ClaudeCodeLocalLogStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
