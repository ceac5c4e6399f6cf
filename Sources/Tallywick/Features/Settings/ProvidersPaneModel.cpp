// The providers pane's filtering, sections, chips and card texts.
#include "Features/Settings/ProvidersPaneModel.hpp"

#include "Foundation/Text.hpp"
#include "Foundation/URL.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

namespace tw {

// Turns the catalogue, the chosen group and the typed query into what the pane shows, without
// touching a widget. Filtering yields ascending positions in the catalogue rather than copies, and
// `sections` takes those positions, so both calls must be given the same catalogue. Nothing is
// stored between calls: the current group is passed in, and `afterClick` hands back the next one
// for the caller to keep. The remaining functions derive a card's texts, endpoints and link from a
// single descriptor or from the account states.
std::vector<size_t> ProvidersPaneModel::matches(const std::vector<ProviderDescriptor>& catalogue,
                                                const std::optional<std::string>& group, std::string_view query) {
    std::vector<size_t> kept;
    for (size_t i = 0; i < catalogue.size(); ++i) {
        const ProviderDescriptor& d = catalogue[i];
        // The listed-only id is tested first because it is no real group: comparing it with
        // `idFor` would reject every provider. With it chosen, a provider that can be read is
        // skipped; with a real group, one from another group is.
        if (group &&
            (*group == listedOnlyChipID ? ProviderCoverage::readsService(d) : ProviderGroup::idFor(d) != *group)) {
            continue;
        }
        if (tw::matches(d, query)) {
            kept.push_back(i);
        }
    }
    return kept;
}

std::vector<ProvidersPaneModel::Section> ProvidersPaneModel::sections(const std::vector<ProviderDescriptor>& catalogue,
                                                                      const std::vector<size_t>& matches) {
    std::vector<Section> out;
    for (const ProviderGroup& group : ProviderGroup::present(catalogue)) {
        Section section{group, {}};
        for (const size_t i : matches) {
            if (ProviderGroup::idFor(catalogue[i]) == group.id) {
                section.items.push_back(i);
            }
        }
        // Moves the providers that can be read to the front and keeps the order within both parts.
        // If a section holds 0, 1, 2, 3 and only 1 and 3 can be read, it becomes 1, 3, 0, 2.
        std::stable_partition(section.items.begin(), section.items.end(),
                              [&](size_t i) { return ProviderCoverage::readsService(catalogue[i]); });
        if (!section.items.empty()) {
            out.push_back(std::move(section));
        }
    }
    return out;
}

std::optional<std::string> ProvidersPaneModel::countLine(std::string_view query,
                                                         const std::optional<std::string>& group, size_t matched,
                                                         size_t total) {
    // Without a query or a group there is nothing to count, and the caller hides the label.
    // Otherwise 3 matches among 40 providers read "3 of 40".
    if (query.empty() && !group) {
        return std::nullopt;
    }
    return std::to_string(matched) + " of " + std::to_string(total);
}

std::vector<ProvidersPaneModel::Chip> ProvidersPaneModel::chips(const std::vector<ProviderDescriptor>& catalogue,
                                                                const std::optional<std::string>& group) {
    std::vector<Chip> out{{std::string(allChipTitle), std::nullopt, !group}};
    for (const ProviderGroup& g : ProviderGroup::present(catalogue)) {
        // An empty optional equals no id, so while no group is chosen none of these chips is
        // active and only "All" is.
        out.push_back({g.title, g.id, group == g.id});
    }
    if (std::any_of(catalogue.begin(), catalogue.end(),
                    [](const ProviderDescriptor& d) { return !ProviderCoverage::readsService(d); })) {
        const std::string id(listedOnlyChipID);
        out.push_back({std::string(ProviderCoverage::listedOnlyMark), id, group == id});
    }
    return out;
}

std::optional<std::string> ProvidersPaneModel::afterClick(const Chip& chip, const std::optional<std::string>& group) {
    // "All" has no group id and so always clears. Clicking the chosen group's chip again also
    // clears, which makes each group chip work as a toggle.
    if (!chip.groupID || group == chip.groupID) {
        return std::nullopt;
    }
    return chip.groupID;
}

std::string ProvidersPaneModel::meterLine(const ProviderDescriptor& descriptor) {
    std::string first;
    switch (descriptor.ledgerSide) {
    case LedgerSide::traffic:
        first = "Counts visitors to your site";
        break;
    case LedgerSide::domains:
        first = "Lists your domains and when each expires";
        break;
    case LedgerSide::revenue:
        first = "Reports revenue in " + std::string(pluralNoun(descriptor.unit));
        break;
    case LedgerSide::cost:
        first = "Meters in " + std::string(pluralNoun(descriptor.unit));
        break;
    }
    // The floor is finite by construction; the clamp only keeps a bad value from being undefined.
    const double minutes = std::trunc(descriptor.minimumRefreshInterval / 60);
    // Infinity and NaN become 0 and a negative floor is raised to 0, so all of them drop the
    // polling sentence. The upper bound of 1e15 fits a 64-bit integer, which keeps the cast below
    // well defined.
    const double bounded = std::isfinite(minutes) ? std::clamp(minutes, 0.0, 1e15) : 0.0;
    if (bounded < 1) {
        // No floor of its own (or one under a minute): the general refresh rules apply, and
        // "every 0 minutes" would be a fact nobody stated.
        return first + ".";
    }
    return first + ". Polls no faster than every " + std::to_string(static_cast<int64_t>(bounded)) + " minutes.";
}

std::vector<EndpointDoc> ProvidersPaneModel::endpoints(const ProviderDescriptor& descriptor) {
    std::vector<EndpointDoc> out;
    // An address of nothing but whitespace counts as missing. The endpoints that remain keep their
    // order and their untrimmed address.
    std::copy_if(descriptor.endpoints.begin(), descriptor.endpoints.end(), std::back_inserter(out),
                 [](const EndpointDoc& endpoint) { return !Text::trimmedWhitespaces(endpoint.url).empty(); });
    return out;
}

std::string ProvidersPaneModel::accountCountText(const std::vector<AccountState>& states, ProviderID provider) {
    size_t count = 0;
    for (const AccountState& state : states) {
        count += state.account.providerID == provider ? 1 : 0;
    }
    // Only exactly one takes the singular, so a provider without accounts reads "0 accounts".
    return count == 1 ? "1 account" : std::to_string(count) + " accounts";
}

std::string ProvidersPaneModel::addTooltip(const ProviderDescriptor& descriptor) {
    return "Add a " + descriptor.displayName + " account";
}

std::string ProvidersPaneModel::documentationTitle(const ProviderDescriptor& descriptor) {
    return "Documentation, checked " + descriptor.docCheckedAt;
}

std::optional<std::string> ProvidersPaneModel::documentationLink(const ProviderDescriptor& descriptor) {
    const std::optional<URL> url = URL::make(descriptor.docURL);
    // The scheme is lowercased before the comparison, so "HTTPS" passes as well. A missing scheme
    // or host is treated as empty and fails the test. The descriptor's own text is returned, not a
    // rebuilt form of the parsed URL.
    if (!url || Text::asciiLowercased(url->scheme().value_or("")) != "https" || url->host().value_or("").empty()) {
        return std::nullopt;
    }
    return descriptor.docURL;
}

// Each note is added independently, so a provider may have none, one or all three.
std::vector<std::string> ProvidersPaneModel::notes(const ProviderDescriptor& descriptor) {
    std::vector<std::string> out;
    if (const std::optional<std::string> listed = ProviderCoverage::note(descriptor)) {
        out.push_back(*listed);
    }
    if (descriptor.source == SourceKind::localFile) {
        out.emplace_back(localFileNote);
    }
    if (descriptor.caveat) {
        out.push_back(*descriptor.caveat);
    }
    return out;
}

} // namespace tw
