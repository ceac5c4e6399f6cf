// The edit sheet's test section content.
#include "Features/AccountSheets/ConnectionTestLines.hpp"

#include "HostAPI/Redaction.hpp"
#include "Support/Engine/ConnectionTestPlan.hpp"

namespace tw::detail {

ConnectionTestLines ConnectionTestLines::make(bool testing, const std::optional<FetchOutcome>& outcome,
                                              const ProviderDescriptor* descriptor, std::string_view displayName,
                                              std::string_view hostOverride,
                                              const std::function<std::string(const UsageSnapshot&)>& describe) {
    ConnectionTestLines lines;
    if (!testing && !outcome) {
        return lines;
    }
    lines.visible = true;
    if (testing) {
        lines.progress = "Calling " + std::string(displayName) + "…";
    } else {
        if (outcome->snapshot) {
            lines.verdict = Verdict{true, describe(*outcome->snapshot)};
        } else if (outcome->error) {
            lines.verdict = Verdict{false, Redaction::scrub(outcome->error->what())};
        }
        lines.attempts = outcome->attempts;
        // The attempt that ended the test failed with the verdict's own words: its row names the
        // strategy and leaves the sentence to the verdict above it.
        if (lines.verdict && !lines.verdict->success) {
            for (FetchOutcome::Attempt& attempt : lines.attempts) {
                if (attempt.message && Redaction::scrub(*attempt.message) == lines.verdict->text) {
                    attempt.message.reset();
                }
            }
        }
    }
    if (descriptor) {
        for (const EndpointDoc& endpoint : descriptor->endpoints) {
            lines.endpoints.push_back(ConnectionTestPlan::resolvedEndpoint(endpoint, *descriptor, hostOverride));
        }
    }
    return lines;
}

} // namespace tw::detail
