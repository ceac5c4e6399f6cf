// The Codex descriptor, built once.
#include "Providers/Codex/CodexDescriptor.hpp"

#include "Providers/Codex/CodexStrategy.hpp"

#include <memory>

namespace tw {

const URL& CodexDescriptor::usageURL() {
    static const URL url = *URL::make("https://chatgpt.com/backend-api/wham/usage");
    return url;
}

const ProviderDescriptor& CodexDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        ProviderDescriptor d;
        d.id = ProviderID::codex;
        d.displayName = "ChatGPT Codex";
        d.unit = UsageUnit::percent;
        d.credentialKind =
            CredentialKind::localProbe("Reads the token the Codex CLI already stored on this Mac. Nothing to paste.");
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::localFile;
        d.docURL = "https://developers.openai.com/codex/cli";
        d.docCheckedAt = "2026-09-15";
        d.endpoints = {{"GET", usageURL().absoluteString(), "five hour and weekly plan window utilisation"}};
        d.allowedHosts = {*usageURL().host()};
        d.minimumRefreshInterval = 600;
        d.dashboardURL = "https://" + *usageURL().host() + "/codex/settings/usage";
        d.accentHex = 0x10A37F;
        d.symbolName = "curlybraces";
        d.caveat = "Unofficial source: reads the Codex CLI's own token. OpenAI may change it without notice.";
        d.reportsWindowAsRange = false;
        d.strategies = {std::make_shared<const CodexStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
