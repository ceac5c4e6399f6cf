// The fixed groups of the provider catalogue (revenue, analytics, domains, then the cost units) and
// the catalogue's search: which group a descriptor belongs to, which groups a list fills, and
// whether a descriptor answers a search text. Pure functions of their inputs; callable from any
// thread.
#pragma once

#include "Providers/ProviderDescriptor.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct ProviderGroup {
    std::string id;
    std::string title;
    // One sentence shown under the title.
    std::string blurb;

    bool operator==(const ProviderGroup&) const = default;

    static const ProviderGroup& revenue();
    static const ProviderGroup& traffic();
    static const ProviderGroup& domains();
    // Every group in catalogue order, built once.
    static const std::vector<ProviderGroup>& all();

    // "revenue", "traffic" or "domains" by ledger side; a cost descriptor's unit raw value otherwise
    // (so a cost descriptor metering visitors has the id "visitors", which no group carries).
    static std::string idFor(const ProviderDescriptor& descriptor);
    // The groups of all() holding at least one of `descriptors`, in the order of all().
    static std::vector<ProviderGroup> present(const std::vector<ProviderDescriptor>& descriptors);
};

// True when the trimmed, lower-cased `search` is empty or occurs in the descriptor's lower-cased
// display name, its identifier as stored, its lower-cased caveat, or an endpoint's lower-cased
// purpose or address. The endpoint's method is never searched. Canonically equivalent spellings are
// equal, and a match never ends inside a user-perceived character, so accents count.
bool matches(const ProviderDescriptor& descriptor, std::string_view search);

namespace detail {

// The containment test of the search on text already lower-cased: both sides compared in NFC, and
// only occurrences that start and end on character boundaries of `text` count.
bool containsAsCharacters(std::string_view text, std::string_view needle);

} // namespace detail

} // namespace tw
