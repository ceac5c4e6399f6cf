// Why an account form holds back Add, Save or Test connection, as sentences each shown beside the
// input it is about, so that no button is greyed without a word. The add sheet, the walkthrough and
// the edit sheet all ask here, so they hold back the same values for the same reasons.
#pragma once

#include "Providers/ProviderDescriptor.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::detail {

struct FormReason {
    // The input a reason sits beside: the label, the first or second credential input, or one of
    // the provider's settings (by key).
    enum class Place { label, primary, secondary, setting };

    Place place = Place::label;
    std::string key;
    std::string text;
    // A value typed that will not read, drawn as a warning; otherwise something still to be filled.
    bool wrong = false;

    bool operator==(const FormReason&) const = default;
};

struct FormReasons {
    using Values = std::map<std::string, std::string>;

    // No reason ever quotes a key: a value typed in the clear that has a key's shape, or that is one
    // of the keys typed in the same form, is only said to be a key (and holds the form back).
    //
    // The add sheet and the walkthrough: a blank label; the keys the provider's kind needs; a second
    // input that is the account's own address, checked as the setting it becomes, or an identifier
    // in the clear that received a key; and the provider's own settings, a required one left empty
    // or a filled one that will not read. Empty when Add and Test connection may run.
    static std::vector<FormReason> forAdd(std::string_view label, const ProviderDescriptor* descriptor,
                                          std::string_view secret, std::string_view secondary, const Values& settings);
    // The edit sheet's Save: a blank label, each required setting left empty (the account cannot be
    // read without it) and each filled setting that will not read. A blank key keeps the stored
    // one; `secret` and `secondary` are the keys typed as replacements.
    static std::vector<FormReason> forSave(std::string_view label, const ProviderDescriptor* descriptor,
                                           const Values& settings, std::string_view secret = {},
                                           std::string_view secondary = {});
    // The edit sheet's Test connection, which runs with the typed settings: a required one left
    // empty and a filled one that will not read.
    static std::vector<FormReason> forTest(const ProviderDescriptor* descriptor, const Values& settings,
                                           std::string_view secret = {}, std::string_view secondary = {});

    // The first reason about one input, for the line beside it.
    static const FormReason* at(const std::vector<FormReason>& reasons, FormReason::Place place,
                                std::string_view key = {});

    // Why Test connection cannot succeed at all, whatever is typed: the provider is only listed by
    // this build. That sentence is the button's tooltip; nothing for a provider that reads.
    static std::optional<std::string> testNeverReads(const ProviderDescriptor* descriptor);

    static constexpr std::string_view labelNeeded = "A label is needed.";
    static constexpr std::string_view eitherKeyNeeded = "One of the two keys is needed.";
};

} // namespace tw::detail
