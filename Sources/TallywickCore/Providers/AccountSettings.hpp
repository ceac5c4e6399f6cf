// The rules every account form applies to the settings a provider declares.
#pragma once

#include "Providers/ProviderID.hpp"
#include "Providers/SettingField.hpp"

#include <optional>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class ProviderError;
struct ProviderDescriptor;

// The rules every account form applies to typed settings, so that the add sheet, the walkthrough
// and the edit sheet agree on what is enough and on what reaches the configuration.
struct AccountSettings {
    // Typed values by setting key.
    using Values = std::map<std::string, std::string>;

    AccountSettings() = delete;

    // Whether a typed value may be saved: a required one is not blank, and a filled one has nothing
    // wrong with it by `complaint` (the provider's own rule included, given the provider). A blank
    // optional value always may (it is not stored).
    static bool isUsable(const SettingField& field, std::string_view value,
                         const ProviderDescriptor* provider = nullptr);
    static bool areUsable(const std::vector<SettingField>& fields, const Values& values,
                          const ProviderDescriptor* provider = nullptr);
    // What is wrong with a value that is not blank, said beside its input: a key pasted where no key
    // goes (never quoted: a setting is stored and shown in the clear), the provider's own rule for it
    // (given the provider), a host setting that names no host, a value outside the fixed set. Nothing
    // for a usable value or a blank one (a blank required one is `neededSentence`). Any other value
    // is quoted as typed, cut when long.
    static std::optional<std::string> complaint(const SettingField& field, std::string_view value,
                                                const ProviderDescriptor* provider = nullptr);
    // The value of one of the provider's settings as its fetch reads it: trimmed, or nothing when it
    // is not set. A value the forms would refuse is never read as some default the user did not
    // choose: the fetch stops with the forms' own sentence (missingSetting, so it waits for the user).
    static std::optional<std::string> readable(const ProviderDescriptor& provider, std::string_view key,
                                               const std::map<std::string, std::string>& overrides);
    // The error a fetch stops with for such a value: the sentence, and where to change the setting.
    static ProviderError unreadable(const std::string& provider, const SettingField& field,
                                    const std::string& sentence);
    // The rule of an id that becomes one segment of a request's address, as the address is built:
    // "." and ".." would name another folder of the service, and a character outside letters,
    // digits and "-._~" would need escaping, so both are refused.
    static std::optional<std::string> segmentComplaint(const SettingField& field, std::string_view value);
    // The sentence beside an input in the clear that received a key: what goes there instead, in
    // the words of the input's own title ("the shop's address" for "Shop domain").
    static std::string keyMisplacedSentence(std::string_view title);
    // A title as the thing it names inside a sentence: "the shop's address", "the project ID".
    static std::string subject(std::string_view title);
    // The sentence for a required setting left empty: "<title> is needed to read" what it names (the
    // store of "Store address", the shop of "Shop domain"), else the provider.
    static std::string neededSentence(const SettingField& field, std::string_view providerName);
    // The title the forms show: a required setting sits among optional ones, so it says it is needed.
    static std::string shownTitle(const SettingField& field);
    // A typed value as a sentence quotes it: trimmed, and cut after `quotedLength` characters.
    static std::string quoted(std::string_view value);
    static constexpr size_t quotedLength = 48;
    // What the forms start from for a stored account: each declared key's stored value. A host
    // setting whose stored value names no host starts empty, so whatever else was kept there (an
    // older build kept a second key under the host's key) is never shown in a plain input.
    static Values load(const std::vector<SettingField>& fields, const std::map<std::string, std::string>& overrides);
    // Puts the typed values of the declared keys into `overrides`, trimmed; a blank value removes
    // its key. Keys no field declares are left as they are.
    static void apply(const std::vector<SettingField>& fields, const Values& values,
                      std::map<std::string, std::string>& overrides);
    // The overrides of a new account or of a connection test: the typed values, trimmed, blank ones
    // left out.
    static std::map<std::string, std::string> overrides(const std::vector<SettingField>& fields, const Values& values);
    // The fields shown beside the keys, or those under "Advanced", in declared order.
    static std::vector<SettingField> required(const std::vector<SettingField>& fields);
    static std::vector<SettingField> advanced(const std::vector<SettingField>& fields);
    // The key of the setting the provider's second credential input edits: its own host, for a key
    // pair whose second value is that address (typed in the clear); none otherwise.
    static std::optional<std::string> secondInputKey(const ProviderDescriptor& descriptor);
    // The settings the forms show as settings of their own: all but the one the second input edits.
    static std::vector<SettingField> ownFields(const ProviderDescriptor& descriptor);
    // The entry a value selects: its exact value, else the same value in another letter case or
    // with spaces around it, else the first entry ("not set").
    static size_t choiceIndex(const SettingField& field, std::string_view value);
};

} // namespace tw
