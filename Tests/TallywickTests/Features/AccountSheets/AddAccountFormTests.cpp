// The add-account form's rules over the five credential kinds: when it may be submitted, the label
// that follows the provider, the titles and links of the fields, and exactly what reaches the add,
// including after a switch to another provider.
#include "Features/AccountSheets/AddAccountForm.hpp"

#include "Providers/ProviderManifest.hpp"
#include "Support/Catalogue/ProviderCoverage.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace tw {
namespace {

using detail::AddAccountForm;

// Checks AddAccountForm as a plain value, with no window and no model behind it. The builders
// below turn short arguments into provider descriptors, most tests share one small list of them,
// and formFor gives a form already filled in. A test then asks canSubmit and arguments about that
// form, or moves it with changeProvider, while fields, noteLine and primaryTitle are asked about a
// provider alone. The form is handed the catalogue on each of these calls rather than at the start
// only, so a test has to keep passing the list it means. Sentences and titles are compared word
// for word, so a change of wording in the form fails here too.
CredentialField input(std::string title, bool optional = false, std::optional<std::string> obtain = std::nullopt) {
    return CredentialField{std::move(title), "", "", std::move(obtain), optional, {}};
}

// A value that names an account or a project rather than unlocking it.
CredentialField named(CredentialField field) {
    // This flag decides between a plain and a masked input: fields() reports isSecret as false for
    // the field that carries it and true for one that does not. The field comes in by value, so
    // only the returned copy is changed.
    field.isPublic = true;
    return field;
}

// Sets only what the form's basic rules need. A test that depends on docURL, settings or
// hostFromOverrideKey sets them on the returned descriptor before using it.
ProviderDescriptor provider(ProviderID id, std::string name, CredentialKind kind) {
    ProviderDescriptor descriptor;
    descriptor.id = id;
    descriptor.displayName = std::move(name);
    descriptor.credentialKind = std::move(kind);
    return descriptor;
}

// One provider per kind, in picker order.
const AddAccountForm::Catalogue& catalogue() {
    // The ids are real, but names and kinds are chosen for these tests: twilio accepts either key
    // here, while the built-in catalogue asks for both. The last argument of apiKeyPair makes that
    // difference, false for one value being enough and true for both being needed. The first test
    // expects a start without an id to land on deepgram, so the order of the entries matters.
    static const AddAccountForm::Catalogue list{
        provider(ProviderID::deepgram, "Keyed",
                 CredentialKind::apiKey(input("API key", false, "https://keys.example.com"))),
        provider(ProviderID::twilio, "Either",
                 CredentialKind::apiKeyPair(input("Key", true), input("Token", true), false)),
        provider(
            ProviderID::mixpanel, "Both",
            CredentialKind::apiKeyPair(input("Secret"), named(input("Project ID", true, "javascript:alert(1)")), true)),
        provider(ProviderID::claudeCode, "Local", CredentialKind::localProbe("Reads local logs.")),
        provider(ProviderID::heygen, "Browser", CredentialKind::oauthConnect("Sign in with the browser.")),
        provider(ProviderID::magnific, "Optional connect",
                 CredentialKind::apiKeyWithOptionalConnect(input("API key"), "Connect for more.", "daily usage")),
    };
    return list;
}

// start puts the provider's name into the label and the next line replaces it, so a test sees its
// own label even when that is empty. The values are assigned directly, without changeProvider, so
// the form has nothing remembered from another provider yet.
AddAccountForm formFor(ProviderID id, std::string label, std::string secret, std::string second) {
    AddAccountForm form = AddAccountForm::start(id, catalogue());
    form.label = std::move(label);
    form.secret = std::move(secret);
    form.secondarySecret = std::move(second);
    return form;
}

TEST(AddAccountForm, startsOnTheGivenOrFirstProviderWithItsName) {
    const AddAccountForm first = AddAccountForm::start(std::nullopt, catalogue());
    EXPECT_EQ(first.providerID, ProviderID::deepgram);
    EXPECT_EQ(first.label, "Keyed");
    const AddAccountForm given = AddAccountForm::start(ProviderID::claudeCode, catalogue());
    EXPECT_EQ(given.label, "Local");
    // With no providers there is no name to take and no kind to check against. The form still
    // holds a definite id and an empty label, and both canSubmit and arguments turn it down
    // instead of failing on the lookup.
    const AddAccountForm empty = AddAccountForm::start(std::nullopt, {});
    EXPECT_EQ(empty.providerID, ProviderID::elevenlabs);
    EXPECT_EQ(empty.label, "");
    EXPECT_FALSE(empty.canSubmit({}));
    EXPECT_FALSE(empty.arguments({}));
}

TEST(AddAccountForm, submitIsEnabledByLabelAndTheKindsRule) {
    struct Case {
        ProviderID id;
        const char* label;
        const char* secret;
        const char* second;
        bool enabled;
    };
    // Two conditions must hold together: a label with something other than whitespace in it, and
    // the values the kind asks for. A secret of a space and a tab counts as missing, just like an
    // empty one. For mixpanel "secret" alone gives false and "secret" with "12345" gives true,
    // even though its second field is marked optional; for twilio either value alone gives true.
    const Case cases[] = {
        {ProviderID::deepgram, "Acme", "sk-1", "", true},
        {ProviderID::deepgram, "Acme", "", "", false},
        {ProviderID::deepgram, "Acme", " \t", "", false},
        {ProviderID::deepgram, " \t ", "sk-1", "", false},
        {ProviderID::deepgram, "", "sk-1", "", false},
        {ProviderID::twilio, "Acme", "key", "", true},
        {ProviderID::twilio, "Acme", "", "token", true},
        {ProviderID::twilio, "Acme", "", "", false},
        {ProviderID::mixpanel, "Acme", "secret", "", false},
        {ProviderID::mixpanel, "Acme", "", "12345", false},
        {ProviderID::mixpanel, "Acme", "secret", "12345", true},
        {ProviderID::claudeCode, "Acme", "", "", true},
        {ProviderID::claudeCode, "  ", "", "", false},
        {ProviderID::heygen, "Acme", "", "", true},
        {ProviderID::magnific, "Acme", "", "", false},
        {ProviderID::magnific, "Acme", "mg-1", "", true},
        // A provider the catalogue does not know can never be submitted.
        {ProviderID::elevenlabs, "Acme", "key", "", false},
    };
    for (const Case& c : cases) {
        // A failed EXPECT does not stop the loop, so the trace is what tells which row went wrong.
        SCOPED_TRACE(std::string(rawValue(c.id)) + " label='" + c.label + "' secret='" + c.secret + "' second='" +
                     c.second + "'");
        AddAccountForm form = formFor(c.id, c.label, c.secret, c.second);
        // The elevenlabs row asks start for an id that the catalogue lacks. Setting the id again
        // makes sure the form holds it whatever start settled on, so the row really tests an
        // unknown provider.
        form.providerID = c.id;
        EXPECT_EQ(form.canSubmit(catalogue()), c.enabled);
    }
}

TEST(AddAccountForm, labelFollowsTheProviderUntilTheUserNamesIt) {
    struct Case {
        const char* label;
        ProviderID to;
        const char* expected;
    };
    // The form starts on deepgram, whose name is "Keyed". An empty label is replaced, and so is
    // the name of any provider in the list, not only the current one: "Local" belongs to
    // claudeCode and still becomes "Either". The last row moves to an id outside the list; the
    // move happens, and with no name to offer the label ends up empty.
    const Case cases[] = {
        {"", ProviderID::twilio, "Either"},
        {"Keyed", ProviderID::twilio, "Either"},
        {"Local", ProviderID::twilio, "Either"},
        {"Acme Corp", ProviderID::twilio, "Acme Corp"},
        // Only an exact name follows.
        {"keyed", ProviderID::twilio, "keyed"},
        {"Keyed ", ProviderID::twilio, "Keyed "},
        {"Keyed", ProviderID::elevenlabs, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AddAccountForm form = formFor(ProviderID::deepgram, c.label, "", "");
        form.changeProvider(c.to, catalogue());
        EXPECT_EQ(form.providerID, c.to);
        EXPECT_EQ(form.label, c.expected);
    }
}

TEST(AddAccountForm, argumentsCarryOnlyWhatTheKindShows) {
    using Args = AddAccountForm::Arguments;
    struct Case {
        ProviderID id;
        const char* secret;
        const char* second;
        Args expected;
    };
    // Text goes out as typed, so "Acme " and "sk-1 " keep their trailing space. A kind with one
    // input drops the second value ("stale", "grant"), and a kind without inputs drops both. In a
    // pair an empty second value becomes nullopt, while two spaces are passed on unchanged and an
    // empty first value stays an empty string, not nullopt.
    const Case cases[] = {
        {ProviderID::deepgram, "sk-1 ", "stale", {ProviderID::deepgram, "Acme ", "sk-1 ", std::nullopt, {}}},
        {ProviderID::twilio, "key", "", {ProviderID::twilio, "Acme ", "key", std::nullopt, {}}},
        {ProviderID::twilio, "", "  ", {ProviderID::twilio, "Acme ", "", "  ", {}}},
        {ProviderID::mixpanel, "secret", "123", {ProviderID::mixpanel, "Acme ", "secret", "123", {}}},
        {ProviderID::claudeCode, "typed", "typed", {ProviderID::claudeCode, "Acme ", std::nullopt, std::nullopt, {}}},
        {ProviderID::heygen, "typed", "", {ProviderID::heygen, "Acme ", std::nullopt, std::nullopt, {}}},
        {ProviderID::magnific, "mg-1", "grant", {ProviderID::magnific, "Acme ", "mg-1", std::nullopt, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.id)));
        AddAccountForm form = formFor(c.id, "Acme ", c.secret, c.second);
        // Comparing whole optionals makes a missing result an ordinary failure of the row, where
        // reading through an empty optional would be undefined behaviour.
        EXPECT_EQ(form.arguments(catalogue()), std::optional<Args>(c.expected));
    }
}

TEST(AddAccountForm, aProviderChangeStartsCleanAndAChangeBackBringsBackWhatWasTyped) {
    AddAccountForm form = formFor(ProviderID::twilio, "Client", "key-for-pair", "token-for-pair");
    // The twilio entry declares no settings of its own. The map must still come back whole after
    // the round trip, so changeProvider has to remember it as it is and not filter it by the
    // descriptor.
    form.settings = {{"region", "eu"}};
    // Nothing typed for the pair travels to another provider, not even into an input it also has.
    form.changeProvider(ProviderID::deepgram, catalogue());
    EXPECT_EQ(form.secret, "");
    EXPECT_EQ(form.secondarySecret, "");
    EXPECT_TRUE(form.settings.empty());
    // "Client" is no provider's name, so it stays through the switch while the credentials are
    // cleared. The secret is empty, which canSubmit would refuse, yet arguments returns a value:
    // it gathers what the kind shows and leaves the decision about submitting to canSubmit.
    EXPECT_EQ(form.arguments(catalogue()),
              std::optional<AddAccountForm::Arguments>({ProviderID::deepgram, "Client", "", std::nullopt, {}}));
    // Typed after the switch, so it has to be remembered for deepgram, apart from the pair's
    // values. The two must not overwrite each other on the way back and forth.
    form.secret = "key-for-single";
    // Back to the pair within the same form: its own values return to their own inputs.
    form.changeProvider(ProviderID::twilio, catalogue());
    EXPECT_EQ(form.secret, "key-for-pair");
    EXPECT_EQ(form.secondarySecret, "token-for-pair");
    EXPECT_EQ(form.settings, (std::map<std::string, std::string>{{"region", "eu"}}));
    form.changeProvider(ProviderID::deepgram, catalogue());
    EXPECT_EQ(form.secret, "key-for-single");
    // A provider without inputs has nothing to send.
    form.changeProvider(ProviderID::claudeCode, catalogue());
    EXPECT_EQ(form.secret, "");
    EXPECT_EQ(form.secondarySecret, "");
}

TEST(AddAccountForm, aRequiredSettingHoldsTheAddBackAndTheSettingsReachIt) {
    ProviderDescriptor store =
        provider(ProviderID::woocommerce, "Store", CredentialKind::apiKeyPair(input("Key"), input("Secret"), true));
    // This names the setting by its key, so it has to match the key of the first SettingField
    // below.
    store.hostFromOverrideKey = "store";
    store.settings = {SettingField{"store", "Address", "", "", true, true, {}},
                      SettingField{"currency", "Currency", "", "", false, false, {}}};
    const AddAccountForm::Catalogue list{store};
    AddAccountForm form = AddAccountForm::start(ProviderID::woocommerce, list);
    form.secret = "ck";
    form.secondarySecret = "cs";
    // Label and both credentials are filled in at this point, so the missing store address is the
    // one thing holding the form back. The empty currency does not count, as the accepted form
    // further down shows.
    EXPECT_FALSE(form.canSubmit(list));
    // Filling in the required setting is not enough; its value is checked as well, and a name
    // without a dot is refused.
    form.settings["store"] = "no-dot";
    EXPECT_FALSE(form.canSubmit(list));
    // Spaces around the address do not block the form and are removed on the way out, unlike those
    // in a label or a secret. The blank currency is left out of the arguments altogether, so the
    // expected map has a single entry.
    form.settings["store"] = " shop.example.com ";
    form.settings["currency"] = "";
    ASSERT_TRUE(form.canSubmit(list));
    const std::optional<AddAccountForm::Arguments> arguments = form.arguments(list);
    ASSERT_TRUE(arguments.has_value());
    // The second credential stays the second credential; the address travels as a setting.
    EXPECT_EQ(arguments->secondarySecret, std::optional<std::string>("cs"));
    EXPECT_EQ(arguments->settings, (std::map<std::string, std::string>{{"store", "shop.example.com"}}));
}

TEST(AddAccountForm, fieldTitlesLinksAndButtons) {
    // The lookup result is dereferenced unchecked, so this helper may only be given ids that are
    // in catalogue().
    const auto fields = [](ProviderID id) {
        return AddAccountForm::fields(*AddAccountForm::descriptor(id, catalogue()));
    };

    const auto keyed = fields(ProviderID::deepgram);
    // The size is asserted, not just expected, because the indexing below would read past the end
    // of a shorter list.
    ASSERT_EQ(keyed.size(), 1u);
    EXPECT_EQ(keyed[0].title, "API key");
    EXPECT_EQ(keyed[0].obtainURL, std::optional<std::string>("https://keys.example.com"));
    // The guide address ends in "deepgram" although the entry is called "Keyed", so it follows the
    // id and not the display name.
    EXPECT_EQ(keyed[0].setupGuideURL, std::optional<std::string>("https://tallywick.orvane.com/docs/deepgram"));

    // Either key suffices: no " (optional)" though both are marked optional; both masked.
    const auto either = fields(ProviderID::twilio);
    ASSERT_EQ(either.size(), 2u);
    EXPECT_EQ(either[0].title, "Key");
    EXPECT_EQ(either[1].title, "Token");
    EXPECT_TRUE(either[1].isSecret);
    EXPECT_FALSE(either[1].setupGuideURL);

    // Both required: the identifier the provider marks as not secret is plain, its optional flag
    // shows, a non-https page is no link.
    const auto both = fields(ProviderID::mixpanel);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[1].title, "Project ID (optional)");
    EXPECT_FALSE(both[1].isSecret);
    EXPECT_FALSE(both[1].obtainURL);

    EXPECT_TRUE(both[0].isSecret);

    EXPECT_TRUE(fields(ProviderID::claudeCode).empty());
    EXPECT_TRUE(fields(ProviderID::heygen).empty());
    // The offer to connect is not an input, so only the key is listed as a field.
    EXPECT_EQ(fields(ProviderID::magnific).size(), 1u);

    const auto descriptor = [](ProviderID id) { return AddAccountForm::descriptor(id, catalogue()); };
    EXPECT_EQ(AddAccountForm::primaryTitle(descriptor(ProviderID::heygen)), "Connect…");
    EXPECT_EQ(AddAccountForm::primaryTitle(descriptor(ProviderID::claudeCode)), "Add");
    // A null descriptor is a permitted argument and gives the ordinary title.
    EXPECT_EQ(AddAccountForm::primaryTitle(nullptr), "Add");
    // The note depends on the kind: a pair where one key is enough gets a fixed sentence, a pair
    // that needs both gets none, and a local provider shows the text it was built with.
    EXPECT_EQ(AddAccountForm::noteLine(descriptor(ProviderID::twilio)->credentialKind),
              std::optional<std::string>("Either key on its own is enough. Paste both to see both numbers."));
    EXPECT_EQ(AddAccountForm::noteLine(descriptor(ProviderID::mixpanel)->credentialKind), std::nullopt);
    EXPECT_EQ(AddAccountForm::noteLine(descriptor(ProviderID::claudeCode)->credentialKind),
              std::optional<std::string>("Reads local logs."));
    EXPECT_EQ(AddAccountForm::connectAddsLine("daily usage"),
              "Adds daily usage. You can do this later from the account's Fix button.");
}

TEST(AddAccountForm, aFieldWithoutTitleOrExampleGetsTheGenericTitleAndTheDocumentation) {
    ProviderDescriptor bare = provider(ProviderID::poe, "Poe", CredentialKind::apiKey(CredentialField{}));
    // The field brings no link of its own, so the provider's documentation address takes its place
    // in obtainURL.
    bare.docURL = "https://docs.example.test/poe";
    const auto fields = AddAccountForm::fields(bare);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].title, "API key");
    EXPECT_EQ(fields[0].obtainURL, std::optional<std::string>("https://docs.example.test/poe"));

    // An optional field without a title still says what it is before its suffix.
    CredentialField optional;
    // The title stays empty, so the fallback "Second key" is chosen first and the suffix is added
    // to it. The suffix appears because this pair needs both values; in an either-key pair it
    // would be left out.
    optional.optional = true;
    const ProviderDescriptor pair =
        provider(ProviderID::godaddy, "Pair", CredentialKind::apiKeyPair(input("Token"), optional, true));
    EXPECT_EQ(AddAccountForm::fields(pair)[1].title, "Second key (optional)");

    // A documentation address the opener refuses gives no link at all.
    bare.docURL = "javascript:alert(1)";
    EXPECT_FALSE(AddAccountForm::fields(bare)[0].obtainURL);
}

TEST(AddAccountForm, thePickerListsTheProvidersThatReadFirstAndStartsOnOne) {
    const AddAccountForm::Catalogue& all = ProviderManifest::all();
    const std::vector<size_t> order = AddAccountForm::pickerOrder(all);
    // The order is a list of positions in the catalogue. Equal sizes guard against providers being
    // dropped from the picker when it is sorted.
    ASSERT_EQ(order.size(), all.size());
    // Turns true at the first provider that does not read and stays true, so any reading provider
    // after that point fails. The sequence reads, listed, reads would fail at its third entry.
    bool listedSeen = false;
    for (const size_t index : order) {
        const bool reads = ProviderCoverage::readsService(all[index]);
        EXPECT_FALSE(listedSeen && reads) << all[index].displayName;
        listedSeen = listedSeen || !reads;
    }
    // Opened from the accounts pane the sheet starts on the first provider that reads, not on the
    // catalogue's first entry.
    const AddAccountForm start = AddAccountForm::start(std::nullopt, all);
    const ProviderDescriptor* opened = AddAccountForm::descriptor(start.providerID, all);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(ProviderCoverage::readsService(*opened)) << opened->displayName;
    EXPECT_EQ(start.label, opened->displayName);
    // The note is for providers that are only listed; one that reads gets nullopt, so no line has
    // to be shown for it.
    EXPECT_EQ(AddAccountForm::coverageNote(opened), std::nullopt);
    EXPECT_EQ(AddAccountForm::coverageNote(ProviderManifest::descriptor(ProviderID::elevenlabs)),
              std::optional<std::string>(ProviderCoverage::listedOnlyNote));
}

TEST(AddAccountForm, aKeyTypedMaskedNeverReappearsInAPlainInput) {
    // The middle provider is the one that matters, since its first input is plain. The form keeps
    // the first value in secret whatever the provider, so a key carried over from "Masked" would
    // become readable there.
    const AddAccountForm::Catalogue list{
        provider(ProviderID::poe, "Masked", CredentialKind::apiKey(input("API key"))),
        provider(ProviderID::twilio, "Plain first",
                 CredentialKind::apiKeyPair(named(input("Account SID")), input("Auth token"), true)),
        provider(ProviderID::stripe, "Masked again", CredentialKind::apiKey(input("Secret key"))),
    };
    AddAccountForm form = AddAccountForm::start(ProviderID::poe, list);
    form.secret = "sk-typed";
    form.changeProvider(ProviderID::twilio, list);
    EXPECT_EQ(form.secret, "");
    // The plain identifier and the masked token are both typed here, so the next switch also shows
    // that a plain value does not move into a masked input.
    form.secret = "AC123";
    form.secondarySecret = "auth-token";
    form.changeProvider(ProviderID::stripe, list);
    EXPECT_EQ(form.secret, "");
    // Back where it was typed, and only there: the masked key into its masked input.
    form.changeProvider(ProviderID::poe, list);
    EXPECT_EQ(form.secret, "sk-typed");
    EXPECT_EQ(form.secondarySecret, "");
}

} // namespace
} // namespace tw
