// Which providers of the catalogue this build can read, and how that is said wherever a user picks
// one. A provider listed by name only (no strategy that can end in a reading) may still hold
// accounts, so tags and groups keep them together; every picker says so before a key is typed, and
// lists the providers that read first. Pure functions; callable from any thread.
#pragma once

#include "Providers/FetchOutcome.hpp"
#include "Providers/ProviderDescriptor.hpp"
#include "Support/Model/AccountState.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct ProviderCoverage {
    // The short mark beside the name, and the sentence that explains it.
    static constexpr std::string_view listedOnlyMark = "Listed only";
    static constexpr std::string_view listedOnlyNote =
        "Tallywick cannot read this service yet: it is listed so your accounts can be kept together.";

    // True when at least one of the descriptor's strategies can end in a reading.
    static bool readsService(const ProviderDescriptor& descriptor);
    // The same for the manifest's provider of that id; an id the manifest does not know has nothing
    // to be said about it, so it counts as reading.
    static bool readsService(ProviderID provider);
    // True when the account's error is only the fetch of a provider this build lists by name ending
    // without a reading, so the account says why (`listedOnlyNote`) instead; any other failure of
    // such an account (a key to mend, a locked keyring) is still shown as it is.
    static bool explainsError(const AccountState& state);
    // A connection test of a provider this build only lists, told in the same sentence as its
    // account: a fetch that ended without a reading answers `listedOnlyNote`, and so do the
    // strategies that ended it. Any other outcome, and every outcome of a provider that reads, is
    // handed back as it came.
    static FetchOutcome explained(FetchOutcome outcome, const ProviderDescriptor& descriptor);
    // The sentence for a provider that is only listed; none for one that reads.
    static std::optional<std::string> note(const ProviderDescriptor& descriptor);
    // A picker row: the name, and for a provider that is only listed the mark after a dash.
    static std::string pickerTitle(const ProviderDescriptor& descriptor);
    // The same providers with those that read first; each part keeps its order.
    static std::vector<const ProviderDescriptor*> readingFirst(std::vector<const ProviderDescriptor*> descriptors);
    // The first provider of `catalogue`, in its order, on the cost side that reads its service.
    static std::optional<ProviderID> firstReadingCostProvider(const std::vector<ProviderDescriptor>& catalogue);
};

} // namespace tw
