// The edit sheet's test section content.
#include "Features/AccountSheets/ConnectionTestLines.hpp"

#include "HostAPI/Redaction.hpp"
#include "Support/Catalogue/ProviderCoverage.hpp"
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
            // A provider this build only lists, ending without a reading: not a wrong key, so said as the
            // note it is. Any other failure of such an account is shown as it came.
            const FetchOutcome explained = descriptor ? ProviderCoverage::explained(*outcome, *descriptor) : *outcome;
            if (explained.error && explained.error->what() == ProviderCoverage::listedOnlyNote) {
                lines.verdict = Verdict{false, std::string(ProviderCoverage::listedOnlyNote), true};
            }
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

ConnectionTestLines::EndpointSplit
ConnectionTestLines::splitEndpoint(std::string_view text, const std::function<bool(std::string_view)>& fits) {
    if (fits(text)) {
        return {std::string(text), {}};
    }
    // The longest start that ends after a blank or a "/" and fits; without one, after the first such
    // place, so a line is never broken inside a word.
    std::optional<std::size_t> cut;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != ' ' && text[i] != '/') {
            continue;
        }
        // Several "/" in a row ("https://") stay together.
        if (text[i + 1] == '/') {
            continue;
        }
        std::string_view head = text.substr(0, i + 1);
        while (!head.empty() && head.back() == ' ') {
            head.remove_suffix(1);
        }
        if (!cut || fits(head)) {
            cut = i + 1;
        }
        if (!fits(head)) {
            break;
        }
    }
    if (!cut) {
        return {std::string(text), {}};
    }
    std::string_view first = text.substr(0, *cut);
    while (!first.empty() && first.back() == ' ') {
        first.remove_suffix(1);
    }
    std::string_view rest = text.substr(*cut);
    while (!rest.empty() && rest.front() == ' ') {
        rest.remove_prefix(1);
    }
    return {std::string(first), std::string(rest)};
}

} // namespace tw::detail
