// The providers pane's decisions without a display: which descriptors pass the group filter and the
// search, how they fall into sections, the count line, the chips and what a click on one does, and
// the texts of a provider card (meter line, account count, notes, documentation link).
#pragma once

#include "Providers/ProviderDescriptor.hpp"
#include "Support/Catalogue/ProviderCoverage.hpp"
#include "Support/Catalogue/ProviderGroup.hpp"
#include "Support/Model/AccountState.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct ProvidersPaneModel {
    static constexpr std::string_view searchPlaceholder = "Search a provider, an endpoint, what it reports";
    static constexpr std::string_view allChipTitle = "All";
    static constexpr std::string_view nothingMatches = "Nothing matches, which may mean it is not supported yet.";
    static constexpr std::string_view localFileNote =
        "Reads files this tool already wrote on this computer. Nothing is sent anywhere, and no key is needed.";

    // The last chip: the providers this build lists by name only. No group carries this id.
    static constexpr std::string_view listedOnlyChipID = "listed-only";

    struct Section {
        ProviderGroup group;
        // Positions in the catalogue: the providers that read first, each part in catalogue order.
        std::vector<size_t> items;
        bool operator==(const Section&) const = default;
    };

    struct Chip {
        std::string title;
        // None for "All".
        std::optional<std::string> groupID;
        bool active = false;
        bool operator==(const Chip&) const = default;
    };

    // Positions of the descriptors that are in `group` (any when none; the listed-only chip keeps the
    // providers that cannot be read) and match `query`.
    static std::vector<size_t> matches(const std::vector<ProviderDescriptor>& catalogue,
                                       const std::optional<std::string>& group, std::string_view query);
    // The groups present in the whole catalogue, each with its matching items; empty ones dropped.
    static std::vector<Section> sections(const std::vector<ProviderDescriptor>& catalogue,
                                         const std::vector<size_t>& matches);
    // "<matches> of <catalogue>" while a query is typed (blanks count) or a group is chosen.
    static std::optional<std::string> countLine(std::string_view query, const std::optional<std::string>& group,
                                                size_t matched, size_t total);
    // "All", one chip per group present in the whole catalogue, then the listed-only chip when the
    // catalogue has such providers; the search never changes them.
    static std::vector<Chip> chips(const std::vector<ProviderDescriptor>& catalogue,
                                   const std::optional<std::string>& group);
    // The group after a click on `chip`: "All" clears, the selected group's chip clears, any other
    // chip selects its group.
    static std::optional<std::string> afterClick(const Chip& chip, const std::optional<std::string>& group);

    // What the provider measures and its polling floor in whole minutes; nothing about polling when
    // the floor comes to no whole minute.
    static std::string meterLine(const ProviderDescriptor& descriptor);
    // The documented requests worth a line: one without an address says nothing.
    static std::vector<EndpointDoc> endpoints(const ProviderDescriptor& descriptor);
    // "1 account", else "<n> accounts" (0 included), counting every state of that provider.
    static std::string accountCountText(const std::vector<AccountState>& states, ProviderID provider);
    static std::string addTooltip(const ProviderDescriptor& descriptor);
    // The documentation link's title.
    static std::string documentationTitle(const ProviderDescriptor& descriptor);
    // The address the documentation link opens: only an https address with a host, anything else
    // (a typo, a file or script address) gives no link.
    static std::optional<std::string> documentationLink(const ProviderDescriptor& descriptor);
    // The notes under the meter line, in order: the listed-only note, the local-file note, then the
    // caveat.
    static std::vector<std::string> notes(const ProviderDescriptor& descriptor);
};

} // namespace tw
