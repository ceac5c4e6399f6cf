// The edit-account form's rules: what a save writes (trimming, an emptied group, the provider's
// settings, the keys kept or replaced), the tag editor and its suggestions, the second field of a key
// pair and the key placeholders.
#include "Features/AccountSheets/EditAccountForm.hpp"

#include "Providers/ProviderManifest.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using detail::EditAccountForm;
using Strings = std::vector<std::string>;

// Runs the edit form's rules on descriptors and account records, mostly built by hand, without
// opening a sheet. An edit goes from load, which fills the form from a stored account, through
// changes to the form's fields and a canSave check, to apply, which writes the result into an
// AccountConfig. Typed keys take a separate path: keyWrites lists them for the caller, and apply
// leaves them out of the configuration. The descriptor steers these steps and may be null, so
// several tests pair the same account with different descriptors.
CredentialField input(std::string title) {
    return CredentialField{std::move(title), "", "", std::nullopt, false, {}};
}

// Builds a two-key provider. A host key adds both an editable address setting and the override
// entry that holds the host. The setting copies hostKey before the last assignment moves it away,
// so those two steps can't be swapped.
ProviderDescriptor pair(bool bothRequired, std::optional<std::string> hostKey = std::nullopt,
                        bool secondIsPublic = true) {
    CredentialField second = input("Second");
    second.isPublic = secondIsPublic;
    ProviderDescriptor descriptor;
    descriptor.credentialKind = CredentialKind::apiKeyPair(input("Key"), second, bothRequired);
    if (hostKey) {
        descriptor.settings = {SettingField{*hostKey, "Address", "", "", true, true, {}}};
    }
    descriptor.hostFromOverrideKey = std::move(hostKey);
    return descriptor;
}

// One fixed account (an id and creation time are made afresh for every new record).
const AccountConfig& storedAccount() {
    static const AccountConfig stored = [] {
        AccountConfig account;
        account.label = "Acme";
        account.clientGroup = "Clients";
        account.tags = {"Work"};
        account.countsInTotals = false;
        account.overrides = {{"store", "shop.example.com"}, {"region", "eu"}};
        account.keychainReferenceOverride = "custom.item";
        return account;
    }();
    return stored;
}

TEST(EditAccountForm, saveTrimsLabelAndGroupAndTouchesNothingElse) {
    const ProviderDescriptor hosted = pair(false, "store");
    struct Case {
        const char* label;
        const char* group;
        std::string storedLabel;
        std::optional<std::string> storedGroup;
    };
    // A group that is blank after trimming is stored as no group, not as an empty string: "" and "
    // \n" both end as nullopt, while "\tBig clients " loses only its outer blanks.
    const Case cases[] = {
        {"  Acme Corp \n", "\tBig clients ", "Acme Corp", "Big clients"},
        {"Acme", "", "Acme", std::nullopt},
        {"Acme", "  \n", "Acme", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EditAccountForm form = EditAccountForm::load(storedAccount(), &hosted);
        form.label = c.label;
        form.clientGroup = c.group;
        form.settings["store"] = " New.example.com";
        form.enabled = false;
        // A fresh copy for each case, so apply works on the stored values and not on the result of
        // the case before.
        AccountConfig account = storedAccount();
        form.apply(account, &hosted);
        EXPECT_EQ(account.label, c.storedLabel);
        EXPECT_EQ(account.clientGroup, c.storedGroup);
        EXPECT_FALSE(account.enabled);
        // The host is kept trimmed; entries no setting declares stay.
        EXPECT_EQ(account.overrides.at("store"), "New.example.com");
        EXPECT_EQ(account.overrides.at("region"), "eu");
        EXPECT_EQ(account.keychainReferenceOverride, std::optional<std::string>("custom.item"));
        // A switch the sheet did not show keeps its stored value.
        EXPECT_FALSE(account.countsInTotals);
    }
    // Without a host key the overrides are left alone.
    const ProviderDescriptor plain = pair(false);
    // Loading and applying without an edit must give back an equal record, compared as a whole so
    // that a change to any compared field shows. Both calls also accept a null descriptor.
    AccountConfig account = storedAccount();
    EditAccountForm::load(account, &plain).apply(account, &plain);
    EXPECT_EQ(account, storedAccount());
    EditAccountForm::load(account, nullptr).apply(account, nullptr);
    EXPECT_EQ(account, storedAccount());
}

TEST(EditAccountForm, saveIsEnabledByALabelThatIsNotOnlySpacesAndTabs) {
    EditAccountForm form;
    // Each tuple holds the label, the busy flag and the expected answer. Being busy blocks the
    // save even with a good label.
    for (const auto& [label, busy, enabled] : std::vector<std::tuple<std::string, bool, bool>>{
             {"Acme", false, true}, {"Acme", true, false}, {"", false, false}, {" \t ", false, false}}) {
        SCOPED_TRACE(label);
        form.label = label;
        EXPECT_EQ(form.canSave(busy), enabled);
    }
}

TEST(EditAccountForm, blankKeyFieldsKeepTheStoredKeys) {
    using Write = EditAccountForm::KeyWrite;
    // The flag in a Write tells the two keys apart: false for the first, true for the second, with
    // the first listed before the second.
    struct Case {
        const char* secret;
        const char* second;
        std::vector<Write> writes;
    };
    // A field of nothing but blanks counts as untouched, yet a real key is passed on exactly as
    // typed: " sk-new " keeps both of its spaces, unlike labels and settings, which are trimmed.
    const Case cases[] = {
        {"", "", {}},
        {" \t", "  ", {}},
        {" sk-new ", "", {{" sk-new ", false}}},
        {"", "id-7", {{"id-7", true}}},
        {"sk-new", "id-7", {{"sk-new", false}, {"id-7", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.secret) + "|" + c.second);
        EditAccountForm form;
        form.secret = c.secret;
        form.secondarySecret = c.second;
        // No descriptor is needed to list the writes: text in the second field is still reported
        // as the second key.
        EXPECT_EQ(form.keyWrites(AccountConfig{}, nullptr), c.writes);
    }
}

TEST(EditAccountForm, settingsAreSavedTrimmedAndNothingButAHostIsShownUnderTheHostsKey) {
    // A store whose address is a setting of its own, apart from its two keys.
    ProviderDescriptor store = pair(true, std::nullopt, false);
    // A host key alone doesn't turn the second field into the host. The second credential is not
    // public here, so secondField answers secret, while pair(true, "store"), whose second is
    // public, answers host.
    store.hostFromOverrideKey = "store";
    // Only the address is required. The first choice of "mode" has an empty value, so picking
    // "Live" means having no entry for it at all.
    store.settings = {SettingField{"store", "Address", "", "", true, true, {}},
                      SettingField{"mode", "Mode", "", "", false, false, {{"", "Live"}, {"sandbox", "Sandbox"}}}};
    // For each case, stored is what the account holds, loaded is exactly what the form then shows,
    // typed is laid over that, and saved is what apply must leave. When canSave is false, saved is
    // not looked at.
    struct Case {
        const char* name;
        std::map<std::string, std::string> stored;
        std::map<std::string, std::string> loaded;
        std::map<std::string, std::string> typed;
        bool canSave;
        std::map<std::string, std::string> saved;
    };
    // In "a new host and a mode", " Shop2.example.com " is saved without its blanks but with its
    // capital letter. In "the mode set back", the empty choice removes the "mode" entry instead of
    // saving it as an empty string.
    const Case cases[] = {
        {"unchanged",
         {{"store", "shop.example.com"}},
         {{"store", "shop.example.com"}},
         {},
         true,
         {{"store", "shop.example.com"}}},
        {"a new host and a mode",
         {{"store", "shop.example.com"}},
         {{"store", "shop.example.com"}},
         {{"store", " Shop2.example.com "}, {"mode", "sandbox"}},
         true,
         {{"store", "Shop2.example.com"}, {"mode", "sandbox"}}},
        {"the mode set back",
         {{"store", "shop.example.com"}, {"mode", "sandbox"}},
         {{"store", "shop.example.com"}, {"mode", "sandbox"}},
         {{"mode", ""}},
         true,
         {{"store", "shop.example.com"}}},
        // An older build kept the consumer secret under the host's key: it is never shown in the plain
        // address input, the sheet asks for the address, and the save with it replaces the secret.
        {"a secret under the host's key", {{"store", "cs_0123456789abcdef"}}, {}, {}, false, {}},
        {"a secret under the host's key, replaced",
         {{"store", "cs_0123456789abcdef"}},
         {},
         {{"store", "shop.example.com"}},
         true,
         {{"store", "shop.example.com"}}},
        {"a typed address that names no host",
         {{"store", "shop.example.com"}},
         {{"store", "shop.example.com"}},
         {{"store", "localhost"}},
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AccountConfig stored;
        stored.label = "Store";
        stored.overrides = c.stored;
        // No setting declares this entry. It is missing from each loaded map and present in each
        // saved one, so the form must neither show it nor lose it.
        stored.overrides["other"] = "kept";
        EditAccountForm form = EditAccountForm::load(stored, &store);
        EXPECT_EQ(form.settings, c.loaded);
        for (const auto& [key, value] : c.typed) {
            form.settings[key] = value;
        }
        // Asked after the typed values are in place, since the address decides the answer: a
        // missing one blocks the save, and so does "localhost", which is not accepted as a host.
        EXPECT_EQ(form.canSave(false, &store), c.canSave);
        // The second field is the second key: never a host, never written to the configuration.
        EXPECT_EQ(EditAccountForm::secondField(&store), EditAccountForm::SecondField::secret);
        EXPECT_TRUE(form.keyWrites(stored, &store).empty());
        if (!c.canSave) {
            continue;
        }
        AccountConfig saved = stored;
        form.apply(saved, &store);
        std::map<std::string, std::string> expected = c.saved;
        expected["other"] = "kept";
        EXPECT_EQ(saved.overrides, expected);
    }
}

// The switch is offered only where it can change Money out: a cost account that counts in money.
TEST(EditAccountForm, countInMoneyOutIsOfferedOnlyWhereTheAccountCanJoinTheTotal) {
    struct Case {
        const char* name;
        LedgerSide side;
        UsageUnit unit;
        std::optional<UsageUnit> summary;
        bool offered;
    };
    // The ledger side and the unit must both fit. Credits alone would not count as money, but a
    // reading summarised in dollars makes them count; revenue is refused even though its unit and
    // its summary are both dollars.
    const Case cases[] = {
        {"spend in dollars", LedgerSide::cost, UsageUnit::usd, std::nullopt, true},
        {"requests, such as a search service", LedgerSide::cost, UsageUnit::requests, std::nullopt, false},
        {"requests with a request summary", LedgerSide::cost, UsageUnit::requests, UsageUnit::requests, false},
        {"credits whose reading is priced in dollars", LedgerSide::cost, UsageUnit::credits, UsageUnit::usd, true},
        {"revenue", LedgerSide::revenue, UsageUnit::usd, UsageUnit::usd, false},
        {"a registrar", LedgerSide::domains, UsageUnit::domains, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AccountState state;
        state.descriptor.ledgerSide = c.side;
        state.descriptor.unit = c.unit;
        // Without a summary the state has no snapshot at all, as before a first reading, and the
        // descriptor's own unit decides.
        if (c.summary) {
            UsageSnapshot snapshot;
            snapshot.spendSummary = SpendSummary{};
            snapshot.spendSummary->unit = *c.summary;
            state.snapshot = snapshot;
        }
        EXPECT_EQ(EditAccountForm::offersCountsInTotals(state), c.offered);
    }
}

// Every provider that shows the switch gets help that fits it: a flat subscription is a reason only
// where the row prices local usage at API rates.
TEST(EditAccountForm, countInMoneyOutHelpNamesASubscriptionOnlyWhereUsageIsPricedAtAPIRates) {
    // These states carry no reading, so a provider is checked only if its descriptor alone earns
    // the switch; one that counts in money only through its summary is skipped.
    for (const ProviderDescriptor& descriptor : ProviderManifest::all()) {
        AccountState state;
        state.descriptor = ProviderDescriptorSummary(descriptor);
        if (!EditAccountForm::offersCountsInTotals(state)) {
            continue;
        }
        SCOPED_TRACE(descriptor.displayName);
        const std::string_view note = EditAccountForm::countsNote(&descriptor);
        // Both phrases have to appear together for a provider read from a local file and be absent
        // together for the others.
        const bool pricedLocally = descriptor.source == SourceKind::localFile;
        EXPECT_EQ(note.find("Claude Max") != std::string_view::npos, pricedLocally);
        EXPECT_EQ(note.find("API prices") != std::string_view::npos, pricedLocally);
    }
    // The loop checks only two phrases, and only for the providers it reaches. These comparisons
    // pin the whole text for named providers, so the test can't pass just because the loop skipped
    // them.
    EXPECT_EQ(EditAccountForm::countsNote(ProviderManifest::descriptor(ProviderID::claudeCode)),
              EditAccountForm::subscriptionCountsNote);
    for (const ProviderID id : {ProviderID::flyio, ProviderID::railway, ProviderID::datadog}) {
        EXPECT_EQ(EditAccountForm::countsNote(ProviderManifest::descriptor(id)), EditAccountForm::billCountsNote);
    }
}

TEST(EditAccountForm, tagsAreAddedTrimmedOnceInAnyCaseAndRemovedByExactSpelling) {
    EditAccountForm form;
    form.tags = {"Work", "work-2"};
    struct Step {
        const char* typed;
        Strings tags;
        const char* inputAfter;
    };
    // The steps share one form. "CLIENT a" is dropped because the first step added "Client A", yet
    // the input is cleared as if it had been added. Blank input adds nothing and stays as typed.
    const Step steps[] = {
        {"  Client A \n", {"Work", "work-2", "Client A"}, ""},
        {"CLIENT a", {"Work", "work-2", "Client A"}, ""},
        {"   ", {"Work", "work-2", "Client A"}, "   "},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed);
        form.newTag = step.typed;
        form.addTag();
        EXPECT_EQ(form.tags, step.tags);
        EXPECT_EQ(form.newTag, step.inputAfter);
    }
    // The input still holds the three blanks left by the last step.
    EXPECT_FALSE(form.canAddTag());
    // Set directly, because addTag would refuse "work" beside "Work". Removal goes by case and
    // takes each exact match, so both "Work" entries go and "work" stays.
    form.tags = {"Work", "work", "Work"};
    form.removeTag("Work");
    EXPECT_EQ(form.tags, Strings{"work"});
    // Exact means the same text, whichever Unicode form it was typed in.
    form.tags = {"Caf\u00e9", "Cafe\u0301", "CAF\u00c9"};
    // The accented letter is one code point in the first tag and a plain letter with a combining
    // mark in the second, so comparing bytes would leave the second behind. The capital spelling
    // differs in case and stays.
    form.removeTag("Caf\u00e9");
    EXPECT_EQ(form.tags, Strings{"CAF\u00c9"});
}

TEST(EditAccountForm, suggestionsAreOtherConfiguredTagsNotCarriedInAnyCase) {
    AppConfig config;
    AccountConfig one;
    one.tags = {"Retainer", "Work"};
    AccountConfig two;
    two.tags = {"acme", "WORK"};
    config.accounts = {one, two};
    EditAccountForm form;
    form.tags = {"work"};
    // The expected list is filtered from allTags, so its order follows the configuration's own.
    // Both spellings of "work" are left out, whether allTags lists one of them or both.
    const Strings all = config.allTags();
    Strings expected;
    for (const std::string& tag : all) {
        if (tag != "Work" && tag != "WORK") {
            expected.push_back(tag);
        }
    }
    EXPECT_EQ(form.suggestedTags(config), expected);
    // Makes sure that "Retainer" and "acme" are really there; without this, two empty lists would
    // compare equal and prove nothing.
    EXPECT_EQ(expected.size(), 2u);
    // With no tags on the form nothing is held back, so "Work" is suggested again.
    form.tags = {};
    EXPECT_EQ(form.suggestedTags(config), all);
}

TEST(EditAccountForm, secondFieldAndPlaceholders) {
    const ProviderDescriptor identifier = pair(true);
    const ProviderDescriptor secondKey = pair(false, std::nullopt, false);
    // Both required but both secrets: the second is never read back into a plain field.
    const ProviderDescriptor keyAndSecret = pair(true, std::nullopt, false);
    const ProviderDescriptor hosted = pair(true, "store");
    ProviderDescriptor single;
    single.credentialKind = CredentialKind::apiKey(input("Key"));
    ProviderDescriptor local;
    local.credentialKind = CredentialKind::localProbe("logs");
    using Second = EditAccountForm::SecondField;
    // The order of the rules shows in the pairs: hosted and identifier differ only by the host
    // key, which wins, and the two pairs with a non-public second key answer secret whether or not
    // both keys are required.
    EXPECT_EQ(EditAccountForm::secondField(&hosted), Second::host);
    EXPECT_EQ(EditAccountForm::secondField(&identifier), Second::identifier);
    EXPECT_EQ(EditAccountForm::secondField(&secondKey), Second::secret);
    EXPECT_EQ(EditAccountForm::secondField(&keyAndSecret), Second::secret);
    EXPECT_EQ(EditAccountForm::secondField(&single), Second::none);
    EXPECT_EQ(EditAccountForm::secondField(nullptr), Second::none);
    // A local probe has no key to type, so its block is hidden, as it is when the provider is
    // unknown.
    EXPECT_TRUE(EditAccountForm::showsCredentialBlock(&single));
    EXPECT_FALSE(EditAccountForm::showsCredentialBlock(&local));
    EXPECT_FALSE(EditAccountForm::showsCredentialBlock(nullptr));

    EXPECT_EQ(EditAccountForm::hintText(std::nullopt), "Leave blank to keep the stored value");
    // The text passed in is shown whole after four fixed dots, so the caller must pass only the
    // ending of a key, never the key itself.
    EXPECT_EQ(EditAccountForm::hintText("wxyz"), "Saved: ••••wxyz. Leave blank to keep it");

    // The host of a hosted provider starts from the stored overrides; absent means empty.
    EXPECT_EQ(EditAccountForm::load(storedAccount(), &hosted).hostOverride(&hosted), "shop.example.com");
    EXPECT_EQ(EditAccountForm::load(AccountConfig{}, &hosted).hostOverride(&hosted), "");
    // The account does have a "store" entry, but this descriptor names no host key, so the entry
    // is not taken for a host.
    EXPECT_EQ(EditAccountForm::load(storedAccount(), &identifier).hostOverride(&identifier), "");
}

} // namespace
} // namespace tw
