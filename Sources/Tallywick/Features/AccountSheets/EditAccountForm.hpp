// The edit-account sheet's decisions without a display: the values it starts from, the tag editor,
// which second field a key pair shows, the key placeholders, the provider's settings, when "Save" is
// enabled, and exactly what a save writes to the account and to its keys.
#pragma once

#include "Config/AccountConfig.hpp"
#include "Config/AppConfig.hpp"
#include "Features/AccountSheets/AddAccountForm.hpp"
#include "Features/AccountSheets/FormReasons.hpp"
#include "Providers/ProviderDescriptor.hpp"
#include "Support/Model/AccountState.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tw::detail {

struct EditAccountForm {
    // What the second input of a key pair edits: the account's own host (a setting), an identifier
    // shown in the clear, or a second key.
    enum class SecondField { none, host, identifier, secret };

    // One key write of a save, in order.
    struct KeyWrite {
        std::string secret;
        bool secondary = false;
        bool operator==(const KeyWrite&) const = default;
    };

    std::string label;
    std::string clientGroup;
    std::vector<std::string> tags;
    std::string newTag;
    bool enabled = true;
    bool alertsEnabled = true;
    bool countsInTotals = true;
    std::string secret;
    std::string secondarySecret;
    // The provider's settings as typed, by key.
    std::map<std::string, std::string> settings;

    // The stored values of the account, with the settings its provider declares.
    static EditAccountForm load(const AccountConfig& account, const ProviderDescriptor* descriptor);
    // The typed host of a provider that talks to the user's own server; "" for any other.
    std::string hostOverride(const ProviderDescriptor* descriptor) const;

    // Adds the typed tag, trimmed, unless the list has it in any letter case; the input is emptied
    // either way. A blank input stays as it is.
    void addTag();
    bool canAddTag() const;
    // Removes every entry spelled exactly so.
    void removeTag(const std::string& tag);
    // Every configured tag the list does not carry in any letter case, in the configuration's order.
    std::vector<std::string> suggestedTags(const AppConfig& config) const;

    // What a connection test runs with (blank keys are the stored ones). A verdict speaks only of
    // the values it was given, so it stands only while this is the same as when the test started.
    TypedValues typed() const { return {secret, secondarySecret, settings}; }

    bool canSave(bool busy) const;
    // As well, every required setting is filled in and every one filled in is usable (a host names
    // a host).
    bool canSave(bool busy, const ProviderDescriptor* descriptor) const;
    // Why "Save" is held back (a blank label, a filled setting that will not read), each beside its
    // input; the busy state is the button's own.
    std::vector<FormReason> saveReasons(const ProviderDescriptor* descriptor) const;
    // Why "Test connection" is held back: the test runs with the typed settings, so a required one left
    // empty or one that will not read is said beside it rather than sent.
    std::vector<FormReason> testReasons(const ProviderDescriptor* descriptor) const;
    bool canTest(bool busy, bool testing, const ProviderDescriptor* descriptor) const;
    // The edit a save applies to the stored account: trimmed label and group (an empty group is
    // none), the tags and switches, and the provider's settings (trimmed; an empty one is removed).
    // Nothing else.
    void apply(AccountConfig& account, const ProviderDescriptor* descriptor) const;
    // A key field that is blank (or only spaces and tabs) keeps the stored key; a filled one is
    // stored exactly as typed.
    std::vector<KeyWrite> keyWrites(const AccountConfig& stored, const ProviderDescriptor* descriptor) const;

    // The second value as typed when it is a masked key; nothing for a value shown in the clear.
    std::string_view secretSecond(const ProviderDescriptor* descriptor) const;

    static bool showsCredentialBlock(const ProviderDescriptor* descriptor);
    static SecondField secondField(const ProviderDescriptor* descriptor);
    // The placeholder of a key field for the stored key's hint.
    static std::string hintText(const std::optional<std::string>& hint);

    // "Count in Money out" is offered only for an account that can add to Money out: a cost account
    // whose provider counts in money, or whose last reading carried a money summary. An account read in
    // requests or credits never joins the total, so a switch for it would change nothing.
    static bool offersCountsInTotals(const AccountState& state);

    // The label's help names where the label shows: the tray, or Tallywick's window without one.
    static constexpr std::string_view labelHelp(bool hasTray) {
        return hasTray ? "What the tray and notifications call this account."
                       : "What Tallywick's window and notifications call this account.";
    }
    static constexpr std::string_view shownToggle(bool hasTray) {
        return hasTray ? "Show in the tray" : "Show in Tallywick's window";
    }
    // The help under "Count in Money out": a tool whose local usage is priced at API rates may be paid
    // by a flat subscription instead; a provider's own bill may be paid by someone else.
    static std::string_view countsNote(const ProviderDescriptor* descriptor);
    static constexpr std::string_view subscriptionCountsNote =
        "Turn off for a flat subscription such as Claude Max. The row still shows what the usage would cost "
        "at API prices; it stays out of Money out and net.";
    static constexpr std::string_view billCountsNote =
        "Turn off for a bill that is paid some other way, such as by a client. The row still shows it; it stays "
        "out of Money out and net.";
};

} // namespace tw::detail
