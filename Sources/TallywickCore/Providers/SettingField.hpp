// One account setting a provider reads from the account's overrides (an organisation to pin, a
// mode, the store's own address), described so that every account form can offer it: what it is
// called, what goes in, whether the account works without it, and its fixed choices where it has
// some. Settings are never secrets: they are kept in the configuration file in the clear.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct SettingField {
    // One entry of a fixed set. The entry whose value is empty stands for "not set", the
    // provider's own default, and is listed first.
    struct Choice {
        std::string value;
        std::string title;
        bool operator==(const Choice&) const = default;
    };

    // The key in `AccountConfig.overrides`.
    std::string key;
    std::string title;
    std::string placeholder;
    std::string help;
    // The value is the address of the user's own server; its host joins the allow-list.
    bool namesHost = false;
    // The account cannot be read without it, so the forms ask for it beside the keys; the others
    // wait under "Advanced".
    bool required = false;
    // Empty for free text.
    std::vector<Choice> choices;

    bool operator==(const SettingField&) const = default;
};

} // namespace tw
