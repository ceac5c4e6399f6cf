// The rules every account form applies to the settings a provider declares.
#pragma once

#include "Providers/SettingField.hpp"

#include <optional>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct ProviderDescriptor;

// The rules every account form applies to typed settings, so that the add sheet, the walkthrough
// and the edit sheet agree on what is enough and on what reaches the configuration.
struct AccountSettings {
    // Typed values by setting key.
    using Values = std::map<std::string, std::string>;

    AccountSettings() = delete;

    // Whether a typed value may be saved: a required one is not blank; a host gives a host; a value
    // of a fixed set is one of its entries. A blank optional value always may (it is not stored).
    static bool isUsable(const SettingField& field, std::string_view value);
    static bool areUsable(const std::vector<SettingField>& fields, const Values& values);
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
