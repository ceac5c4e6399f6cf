// The Codex descriptor, built once.
#include "Providers/Codex/CodexDescriptor.hpp"

#include "Providers/Codex/CodexStrategy.hpp"
#include "Providers/Shared/LocalAssistantDescriptor.hpp"

#include <memory>

namespace tw {

// Supplies the fixed description of this provider: where usage is read, what the user is told and
// which strategy fetches it. Both values are function-local statics, built on the first call and
// returned by reference, and the descriptor takes its endpoint from the usage address.
const URL& CodexDescriptor::usageURL() {
    static const URL url = *URL::make("https://chatgpt.com/backend-api/wham/usage");
    return url;
}

const ProviderDescriptor& CodexDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        // The shared helper fills the base first; the assignments after it add to or replace what
        // it set.
        ProviderDescriptor d = detail::localAssistantDescriptor(
            ProviderID::codex, std::string(providerName),
            "Reads the token the Codex CLI already stored on this computer. Nothing to paste.", usageURL());
        d.docURL = "https://developers.openai.com/codex/cli";
        d.docCheckedAt = "2026-09-15";
        d.endpoints = {{"GET", usageURL().absoluteString(), "five hour and weekly plan window utilisation"}};
        d.dashboardURL = "https://" + *usageURL().host() + "/codex/settings/usage";
        d.accentHex = 0x10A37F;
        d.symbolName = "curlybraces";
        d.caveat = "Unofficial source: reads the Codex CLI's own token. OpenAI may change it without notice.";
        d.strategies = {std::make_shared<const CodexStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
