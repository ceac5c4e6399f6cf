// The catalogue groups and the catalogue search.
#include "Support/Catalogue/ProviderGroup.hpp"

#include "Foundation/RawEnum.hpp"
#include "Foundation/Text.hpp"

#include <algorithm>
#include <set>

namespace tw {

const std::vector<ProviderGroup>& ProviderGroup::all() {
    // The order is part of the contract: revenue(), traffic() and domains() take the first three
    // entries by position, and present() returns groups in this order. From "usd" on, each id has
    // to equal the raw value of a usage unit, because that is what idFor returns for cost
    // descriptors.
    static const std::vector<ProviderGroup> groups{
        {"revenue", "Revenue", "Money arriving. Never added to what the other accounts cost."},
        {"traffic", "Analytics", "Visitors to your site or app. Not money, so it joins neither total."},
        {"domains", "Domains", "Every domain a registrar holds, and when each one lapses."},
        {"usd", "Dollars", "A prepaid balance, spend so far, or both."},
        {"credits", "Credits", "A pool in the provider's own unit."},
        {"percent", "Plan quota", "How much of a subscription window is left."},
        {"requests", "Searches", "Requests left in the cycle."},
        {"characters", "Characters", "Synthesis quota for the cycle."},
        {"tokens", "Tokens", "A token allowance for the cycle."},
        {"contacts", "Contacts", "Audience size, for vendors that bill per contact."},
    };
    return groups;
}

const ProviderGroup& ProviderGroup::revenue() {
    return all()[0];
}

const ProviderGroup& ProviderGroup::traffic() {
    return all()[1];
}

const ProviderGroup& ProviderGroup::domains() {
    return all()[2];
}

// The ledger side decides first, so a revenue provider metered in dollars lands in "revenue" and
// not in "usd". Only the cost side goes on to the unit.
std::string ProviderGroup::idFor(const ProviderDescriptor& descriptor) {
    switch (descriptor.ledgerSide) {
    case LedgerSide::revenue:
        return "revenue";
    case LedgerSide::traffic:
        return "traffic";
    case LedgerSide::domains:
        return "domains";
    case LedgerSide::cost:
        break;
    }
    return std::string(rawValue(descriptor.unit));
}

std::vector<ProviderGroup> ProviderGroup::present(const std::vector<ProviderDescriptor>& descriptors) {
    std::set<std::string> ids;
    for (const ProviderDescriptor& descriptor : descriptors) {
        ids.insert(idFor(descriptor));
    }
    std::vector<ProviderGroup> groups;
    for (const ProviderGroup& group : all()) {
        // Walking all() rather than the collected ids gives catalogue order and lists each group
        // once. An id that no group carries is dropped without notice.
        if (ids.contains(group.id)) {
            groups.push_back(group);
        }
    }
    return groups;
}

namespace detail {

namespace {

// Byte offsets at which the characters of `text` end, 0 included.
std::set<size_t> characterBoundaries(std::string_view text) {
    std::set<size_t> boundaries{0};
    const size_t count = Text::characterCount(text);
    for (size_t k = 1; k <= count; ++k) {
        // The byte length of the first k characters is the offset where character k ends. For
        // "añb" in NFC the set becomes 0, 1, 3 and 4, as ñ takes two bytes.
        boundaries.insert(Text::prefixCharacters(text, k).size());
    }
    return boundaries;
}

} // namespace

bool containsAsCharacters(std::string_view text, std::string_view needle) {
    // Composed and decomposed spellings of an accented letter differ in bytes, so both sides are
    // normalised before the byte search.
    const std::string haystack = Text::normalizedNFC(text);
    const std::string wanted = Text::normalizedNFC(needle);
    if (wanted.empty()) {
        return true;
    }
    size_t at = haystack.find(wanted);
    if (at == std::string::npos) {
        return false;
    }
    // Boundaries are worked out only once a byte match exists, which keeps the common miss cheap.
    const std::set<size_t> boundaries = characterBoundaries(haystack);
    while (at != std::string::npos) {
        // A byte match can still cut a character apart: "e" is found at the start of an "e"
        // followed by a combining mark, but its end is no boundary, so it does not count.
        if (boundaries.contains(at) && boundaries.contains(at + wanted.size())) {
            return true;
        }
        // Moves on by one byte rather than by the length of the match, since a valid occurrence
        // may overlap the one just rejected.
        at = haystack.find(wanted, at + 1);
    }
    return false;
}

} // namespace detail

bool matches(const ProviderDescriptor& descriptor, std::string_view search) {
    // Trimmed and lower-cased once for all the fields below. A search of blanks becomes empty and
    // matches every descriptor.
    const std::string query = Text::lowercased(Text::trimmed(search));
    if (query.empty()) {
        return true;
    }
    const auto inLowered = [&query](std::string_view field) {
        return detail::containsAsCharacters(Text::lowercased(field), query);
    };
    if (inLowered(descriptor.displayName)) {
        return true;
    }
    // The identifier is compared as stored, without lower-casing, while the query is already in
    // lower case.
    if (detail::containsAsCharacters(rawValue(descriptor.id), query)) {
        return true;
    }
    if (descriptor.caveat && inLowered(*descriptor.caveat)) {
        return true;
    }
    return std::any_of(descriptor.endpoints.begin(), descriptor.endpoints.end(), [&](const EndpointDoc& endpoint) {
        return inLowered(endpoint.purpose) || inLowered(endpoint.url);
    });
}

} // namespace tw
