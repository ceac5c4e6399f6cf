// The compact add form's rules on a small catalogue: side filtering and the name order (case and
// equal names), the provider and label it opens on, what a provider change does to each typed value,
// when "Add account" is enabled per credential kind, exactly what reaches the coordinator's add, and
// which key links are offered. Two cases read the real catalogue for the default provider.
#include "Features/Onboarding/AddAccountInlineRules.hpp"

#include "Providers/ProviderManifest.hpp"
#include "Support/Catalogue/ProviderCoverage.hpp"

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <string>
#include <vector>

namespace tw {

// GoogleTest finds this by argument-dependent lookup, so it has to sit in tw beside the rules
// type; inside the unnamed namespace below it would not be found. An absent secret prints as none
// and an empty one as a pair of quotes, which keeps apart the two cases that the argument test
// distinguishes.
inline void PrintTo(const AddAccountInlineRules::AddArguments& a, std::ostream* out) {
    *out << rawValue(a.providerID) << " \"" << a.label << "\" secret=" << (a.secret ? "\"" + *a.secret + "\"" : "none")
         << " second=" << (a.secondarySecret ? "\"" + *a.secondarySecret + "\"" : "none");
}

namespace {

using Rules = AddAccountInlineRules;
using Inputs = Rules::CredentialArea::Inputs;

// The title is fixed, so expectations about input texts rest on the placeholder. Leaving out the
// URL gives a field with no page of its own, which is different from one holding an empty URL.
CredentialField field(std::string placeholder, std::optional<std::string> url = std::nullopt) {
    CredentialField f;
    f.title = "Key";
    f.placeholder = std::move(placeholder);
    f.obtainURL = std::move(url);
    return f;
}

// The documentation URL stays unset, so a key link for one of these providers can come from
// nowhere but its credential field.
ProviderDescriptor provider(ProviderID id, std::string name, LedgerSide side, CredentialKind kind) {
    ProviderDescriptor d;
    d.id = id;
    d.displayName = std::move(name);
    d.ledgerSide = side;
    d.credentialKind = std::move(kind);
    return d;
}

// Catalogue order on purpose unlike name order; two revenue providers share a name that differs
// only in case, so the stable order shows.
struct Catalogue {
    // Nine providers: three revenue, three cost, two traffic and one domains, covering each
    // credential kind the rules tell apart. The last argument of a key pair says whether both
    // values are needed: true for paddle, false for plausible. whop is left out on purpose,
    // because several tests use it as the provider this build does not have.
    std::vector<ProviderDescriptor> all = {
        provider(ProviderID::stripe, "stripe", LedgerSide::revenue,
                 CredentialKind::apiKey(field("sk_live_…", "https://dashboard.example.com/keys"))),
        provider(ProviderID::elevenlabs, "ElevenLabs", LedgerSide::cost, CredentialKind::apiKey(field("xi-…"))),
        provider(ProviderID::polar, "Polar", LedgerSide::revenue, CredentialKind::apiKey(field("polar_…"))),
        provider(ProviderID::paddle, "Stripe", LedgerSide::revenue,
                 CredentialKind::apiKeyPair(field("Vendor"), field("Secret"), true)),
        provider(ProviderID::plausible, "Plausible", LedgerSide::traffic,
                 CredentialKind::apiKeyPair(field("Key"), field("Site"), false)),
        provider(ProviderID::claudeCode, "Claude Code", LedgerSide::cost,
                 CredentialKind::localProbe("Reads the logs on this computer.")),
        provider(ProviderID::magnific, "Magnific", LedgerSide::cost,
                 CredentialKind::apiKeyWithOptionalConnect(field("mg-…"), "Sign in for more.", "more")),
        provider(ProviderID::godaddy, "GoDaddy", LedgerSide::domains, CredentialKind::oauthConnect("Sign in.")),
        provider(ProviderID::mixpanel, "mixpanel", LedgerSide::traffic, CredentialKind::apiKey(field("amp"))),
    };

    // The returned function captures this catalogue and hands out pointers into its vector, so the
    // catalogue must outlive both and the vector must not change while they are in use. The tests
    // keep it as a const local for that reason.
    Rules::Lookup lookup() const {
        return [this](ProviderID id) -> const ProviderDescriptor* {
            for (const ProviderDescriptor& d : all) {
                if (d.id == id) {
                    return &d;
                }
            }
            // Null is how the rules learn that a provider is unknown, for example whop here.
            return nullptr;
        };
    }
    // Gives null for an id that is not in the list, so dereference the result only for providers
    // known to be above.
    const ProviderDescriptor* operator[](ProviderID id) const { return lookup()(id); }
};

// Turns the chosen descriptors into ids, so an expectation compares order and content by value
// instead of by address. The entries must not be null.
std::vector<ProviderID> ids(const std::vector<const ProviderDescriptor*>& list) {
    std::vector<ProviderID> out;
    for (const ProviderDescriptor* d : list) {
        out.push_back(d->id);
    }
    return out;
}

TEST(AddAccountInlineRules, offersTheSidesProvidersInNameOrderKeepingEqualNamesInCatalogueOrder) {
    const Catalogue c;
    // "stripe" and "Stripe" compare equal ignoring case: catalogue order decides.
    EXPECT_EQ(ids(Rules::choices(c.all, LedgerSide::revenue)),
              (std::vector<ProviderID>{ProviderID::polar, ProviderID::stripe, ProviderID::paddle}));
    // Lower case sorts among upper case, not after it.
    EXPECT_EQ(ids(Rules::choices(c.all, LedgerSide::traffic)),
              (std::vector<ProviderID>{ProviderID::mixpanel, ProviderID::plausible}));
    EXPECT_EQ(ids(Rules::choices(c.all, LedgerSide::domains)), (std::vector<ProviderID>{ProviderID::godaddy}));
    // No side means no filter: all nine providers must come back, and the next line checks that
    // the sorting applies to this list too.
    EXPECT_EQ(Rules::choices(c.all, std::nullopt).size(), c.all.size());
    // "Claude Code" stands sixth in the catalogue but comes first by name, ahead of "ElevenLabs".
    EXPECT_EQ(ids(Rules::choices(c.all, std::nullopt)).front(), ProviderID::claudeCode);
    EXPECT_TRUE(Rules::choices({}, LedgerSide::cost).empty());
}

TEST(AddAccountInlineRules, opensOnTheDefaultProviderWhenOfferedElseOnTheFirstChoice) {
    const Catalogue c;
    struct Row {
        std::optional<LedgerSide> side;
        ProviderID opens;
        const char* label;
    };
    // Without a side, Claude Code heads the list, yet the form opens on ElevenLabs: an offered
    // default beats the first choice. For revenue and traffic ElevenLabs is not among the choices,
    // so the first by name is taken, Polar and mixpanel.
    const std::vector<Row> rows = {
        {std::nullopt, ProviderID::elevenlabs, "ElevenLabs"},
        {LedgerSide::cost, ProviderID::elevenlabs, "ElevenLabs"},
        {LedgerSide::revenue, ProviderID::polar, "Polar"},
        {LedgerSide::traffic, ProviderID::mixpanel, "mixpanel"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // A new form already holds ElevenLabs as its provider and has no label yet; firstShow
        // either keeps that provider or replaces it, then fills in the name.
        Rules::Form form;
        Rules::firstShow(form, Rules::choices(c.all, row.side), c.lookup());
        EXPECT_EQ(form.providerID, row.opens);
        EXPECT_EQ(form.label, row.label);
    }
    // Nothing offered: the default stays, named when this build knows it, else unnamed.
    Rules::Form empty;
    // The choices and the lookup are separate inputs. With an empty list the name can still be
    // found through the lookup, so the label is filled although nothing can be picked.
    Rules::firstShow(empty, {}, c.lookup());
    EXPECT_EQ(empty.providerID, ProviderID::elevenlabs);
    EXPECT_EQ(empty.label, "ElevenLabs");
    Rules::Form unknown;
    // With a lookup that knows nothing, firstShow must cope with a null descriptor and leave the
    // label empty.
    Rules::firstShow(unknown, {}, [](ProviderID) -> const ProviderDescriptor* { return nullptr; });
    EXPECT_EQ(unknown.label, "");
}

TEST(AddAccountInlineRules, theRealCatalogueOpensOnACostProviderThatReadsItsService) {
    const Rules::Lookup manifest = [](ProviderID id) { return ProviderManifest::descriptor(id); };
    const std::vector<ProviderDescriptor>& all = ProviderManifest::all();
    // No choice and "What it costs" both open on the first cost provider, in manifest order, that this
    // build can read: a first account that works rather than one listed by name only.
    for (const std::optional<LedgerSide> side : {std::optional<LedgerSide>(), std::optional(LedgerSide::cost)}) {
        SCOPED_TRACE(side ? "cost" : "no side");
        Rules::Form form;
        // Must be set before firstShow, which keeps the form's provider if it is among the
        // choices. Without this line the test would start from the form's built-in ElevenLabs and
        // say nothing about openingProvider.
        form.providerID = Rules::openingProvider(all);
        Rules::firstShow(form, Rules::choices(all, side), manifest);
        const ProviderDescriptor* opened = manifest(form.providerID);
        // Stops the test here, since the checks below dereference the descriptor.
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->ledgerSide, LedgerSide::cost);
        EXPECT_TRUE(ProviderCoverage::readsService(*opened)) << opened->displayName;
        EXPECT_EQ(form.label, opened->displayName);
        // Walks the manifest up to the opened provider and expects no earlier entry to be both a
        // cost provider and readable. Together with the two checks above, this proves that the
        // opened one is the first match and not just some match.
        for (const ProviderDescriptor& earlier : all) {
            if (earlier.id == opened->id) {
                break;
            }
            EXPECT_FALSE(earlier.ledgerSide == LedgerSide::cost && ProviderCoverage::readsService(earlier))
                << earlier.displayName;
        }
    }

    // The picker lists every provider that reads before any that is only listed.
    const auto everything = Rules::choices(all, std::nullopt);
    ASSERT_EQ(everything.size(), all.size());
    // Turns true at the first listed-only provider and stays true. Reads, reads, listed passes;
    // reads, listed, reads fails on the third entry.
    bool listedSeen = false;
    for (const ProviderDescriptor* d : everything) {
        const bool reads = ProviderCoverage::readsService(*d);
        EXPECT_FALSE(listedSeen && reads) << d->displayName << " comes after a listed-only provider";
        listedSeen = listedSeen || !reads;
    }
    // Keeps the order check from passing emptily: if every provider were readable, the loop above
    // would have compared nothing.
    EXPECT_TRUE(listedSeen);

    const auto revenue = Rules::choices(all, LedgerSide::revenue);
    // An empty list would let the loop pass without a check and make the front() calls below
    // undefined.
    ASSERT_FALSE(revenue.empty());
    for (const ProviderDescriptor* d : revenue) {
        EXPECT_EQ(d->ledgerSide, LedgerSide::revenue) << d->displayName;
    }
    Rules::Form sales;
    // The opening provider is a cost provider and so is missing from the revenue choices, which
    // forces firstShow to fall back to the first of them.
    sales.providerID = Rules::openingProvider(all);
    Rules::firstShow(sales, revenue, manifest);
    EXPECT_EQ(sales.providerID, revenue.front()->id);
    EXPECT_EQ(sales.label, revenue.front()->displayName);
}

TEST(AddAccountInlineRules, aProviderChangeRenamesUntouchedLabelsAndStartsACleanForm) {
    const Catalogue c;
    // What the form shows: provider, label, key, second value and settings; not what it keeps aside.
    using Map = std::map<std::string, std::string>;
    using Shown = std::tuple<ProviderID, std::string, std::string, std::string, Map>;
    // Packs the five visible values into one tuple, so a single comparison covers them all and a
    // value left behind from the old provider cannot slip through.
    const auto shown = [](const Rules::Form& form) {
        return Shown{form.providerID, form.label, form.secret, form.secondary, form.settings};
    };
    // Builds the form as if the user had filled it in. Nothing is kept aside yet, so whatever
    // returns later in the test was put there by selectProvider itself.
    const auto typed = [](ProviderID id, std::string label, std::string secret, std::string secondary,
                          Map settings = {}) {
        Rules::Form form;
        form.providerID = id;
        form.label = std::move(label);
        form.secret = std::move(secret);
        form.secondary = std::move(secondary);
        form.settings = std::move(settings);
        return form;
    };
    struct Row {
        const char* name;
        Rules::Form before;
        ProviderID next;
        Shown after;
    };
    using ID = ProviderID;
    // A label follows the provider when it is empty or exactly the old provider's name: "Polar"
    // becomes "stripe", while "Acme shop" and "polar" stay. Key, second value and settings are
    // emptied on each real change, whatever the two kinds are. An unknown next provider has no
    // name to give, so a label that follows becomes empty.
    const std::vector<Row> rows = {
        {"label still the old name follows", typed(ID::polar, "Polar", "key", "second"), ID::stripe,
         Shown{ID::stripe, "stripe", "", "", {}}},
        {"empty label follows", typed(ID::polar, "", "key", ""), ID::paddle, Shown{ID::paddle, "Stripe", "", "", {}}},
        {"typed label stays", typed(ID::polar, "Acme shop", "key", "x"), ID::stripe,
         Shown{ID::stripe, "Acme shop", "", "", {}}},
        // Equal ignoring case is not the same name: the label is the user's now.
        {"only exact equality counts", typed(ID::polar, "polar", "key", ""), ID::stripe,
         Shown{ID::stripe, "polar", "", "", {}}},
        // A key typed for one pair is not offered to another pair's key input either.
        {"pair to pair", typed(ID::paddle, "Stripe", "vendor", "secret", {{"mode", "sandbox"}}), ID::plausible,
         Shown{ID::plausible, "Plausible", "", "", {}}},
        {"to a provider without key", typed(ID::polar, "Polar", "key", ""), ID::claudeCode,
         Shown{ID::claudeCode, "Claude Code", "", "", {}}},
        {"to browser sign-in", typed(ID::polar, "Polar", "key", ""), ID::godaddy,
         Shown{ID::godaddy, "GoDaddy", "", "", {}}},
        {"same provider changes nothing", typed(ID::polar, "", "key", "x"), ID::polar,
         Shown{ID::polar, "", "key", "x", {}}},
        {"to a provider this build does not have", typed(ID::polar, "Polar", "key", "x"), ID::whop,
         Shown{ID::whop, "", "", "", {}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Works on a copy, because the row's own form is needed again below as the expected result
        // of going back.
        Rules::Form form = row.before;
        Rules::selectProvider(form, row.next, c.lookup());
        EXPECT_EQ(shown(form), row.after);
        // Coming back within the same form brings back what was typed for the first provider.
        Rules::selectProvider(form, row.before.providerID, c.lookup());
        // The label is left out of these checks because it is not kept aside but follows the name
        // rule again. In the row with the empty label it turns into "Stripe" on the way out and
        // "Polar" on the way back, not into the empty text it began with.
        EXPECT_EQ(form.secret, row.before.secret);
        EXPECT_EQ(form.secondary, row.before.secondary);
        EXPECT_EQ(form.settings, row.before.settings);
    }
}
TEST(AddAccountInlineRules, addIsEnabledByLabelAndCredentialKind) {
    const Catalogue c;
    struct Row {
        ProviderID provider;
        const char* label;
        const char* secret;
        const char* secondary;
        bool enabled;
    };
    using ID = ProviderID;
    // A label is needed for each kind. A single key must hold more than white space, line breaks
    // included, and the optional sign-in of magnific does not replace it. paddle needs both
    // values, plausible either one, and a lone space counts as neither. Local files and browser
    // sign-in ask for no value at all. For whop the descriptor is null, so even a complete form
    // stays disabled.
    const std::vector<Row> rows = {
        {ID::polar, "Shop", "key", "", true},
        {ID::polar, "Shop", "", "", false},
        {ID::polar, "Shop", " \t\n", "", false},
        {ID::polar, "   ", "key", "", false},
        {ID::polar, "\t ", "key", "", false},
        // Only spaces and tabs are trimmed from a label; a line break is content.
        {ID::polar, "\n", "key", "", true},
        {ID::magnific, "Studio", "key", "", true},
        {ID::magnific, "Studio", "", "", false},
        {ID::paddle, "Pair", "vendor", "secret", true},
        {ID::paddle, "Pair", "vendor", "", false},
        {ID::paddle, "Pair", "", "secret", false},
        {ID::plausible, "Either", "key", "", true},
        {ID::plausible, "Either", "", "site", true},
        {ID::plausible, "Either", "", " ", false},
        {ID::claudeCode, "Local", "", "", true},
        {ID::godaddy, "Sign in", "", "", true},
        {ID::claudeCode, " ", "", "", false},
        {ID::whop, "Unknown", "key", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(rawValue(row.provider)) + " \"" + row.label + "\"");
        // Members in order: provider, label, key, second value, settings, and last what is kept
        // aside for other providers. A new member in the form shifts these positional values here
        // and in the next test.
        const Rules::Form form{row.provider, row.label, row.secret, row.secondary, {}, {}};
        EXPECT_EQ(Rules::canSubmit(form, c[row.provider]), row.enabled);
    }
}

TEST(AddAccountInlineRules, theAddReceivesTheLabelAsTypedAndOnlyTheValuesItsKindUses) {
    const Catalogue c;
    using ID = ProviderID;
    using Args = Rules::AddArguments;
    struct Row {
        Rules::Form form;
        std::optional<Args> expected;
    };
    // A second value left over from another kind is dropped for a single key, and both values are
    // dropped for kinds without inputs. They arrive as absent, not as empty text. The label keeps
    // its outer spaces, although canSubmit ignores them when it decides whether there is a label.
    // An unknown provider yields no arguments, so there is nothing to add.
    const std::vector<Row> rows = {
        {{ID::polar, "  Shop ", "key", "left over", {}, {}}, Args{ID::polar, "  Shop ", "key", std::nullopt, {}}},
        {{ID::magnific, "Studio", "mg", "x", {}, {}}, Args{ID::magnific, "Studio", "mg", std::nullopt, {}}},
        {{ID::paddle, "Pair", "vendor", "secret", {}, {}}, Args{ID::paddle, "Pair", "vendor", "secret", {}}},
        // An empty second value of a pair still goes, as the empty text.
        {{ID::plausible, "Either", "key", "", {}, {}}, Args{ID::plausible, "Either", "key", "", {}}},
        {{ID::claudeCode, "Local", "typed earlier", "x", {}, {}}, Args{ID::claudeCode, "Local", std::nullopt, std::nullopt, {}}},
        {{ID::godaddy, "Sign in", "typed earlier", "", {}, {}}, Args{ID::godaddy, "Sign in", std::nullopt, std::nullopt, {}}},
        {{ID::whop, "Unknown", "key", "", {}, {}}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(rawValue(row.form.providerID));
        // Both sides are optional, so this also checks whether there is an add at all. On failure
        // the values are shown through PrintTo above.
        EXPECT_EQ(Rules::arguments(row.form, c[row.form.providerID]), row.expected);
    }
}

TEST(AddAccountInlineRules, theCredentialAreaFollowsTheKindAndOffersOnlyOpenableLinks) {
    const Catalogue c;
    // An unknown provider has no area at all. That differs from a kind without inputs, which has
    // an area holding just its summary.
    EXPECT_EQ(Rules::credentialArea(nullptr), std::nullopt);

    const auto key = Rules::credentialArea(c[ProviderID::stripe]);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->inputs, Inputs::key);
    EXPECT_EQ(key->keyPlaceholder, "sk_live_…");
    ASSERT_TRUE(key->link);
    EXPECT_EQ(key->link->absoluteString(), "https://dashboard.example.com/keys");
    EXPECT_EQ(key->summary, std::nullopt);

    const auto pair = Rules::credentialArea(c[ProviderID::paddle]);
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->inputs, Inputs::keyAndSecond);
    EXPECT_EQ(pair->keyPlaceholder, "Vendor");
    EXPECT_EQ(pair->secondPlaceholder, "Secret");
    // Neither the field nor the provider has a URL here, so there is no page to offer.
    EXPECT_EQ(pair->link, std::nullopt);

    // The optional sign-in adds no input of its own: the form shows the same single key as for a
    // plain key provider.
    EXPECT_EQ(Rules::credentialArea(c[ProviderID::magnific])->inputs, Inputs::key);
    for (const ProviderID id : {ProviderID::claudeCode, ProviderID::godaddy}) {
        const auto none = Rules::credentialArea(c[id]);
        ASSERT_TRUE(none);
        EXPECT_EQ(none->inputs, Inputs::none);
        EXPECT_EQ(none->summary, c[id]->credentialKind.summary());
        EXPECT_EQ(none->link, std::nullopt);
    }

    // A link needs the https scheme, in any letter case, and a host, and the text must parse as a
    // URL. Plain http is refused even with a valid host, and so are script and file URLs.
    const std::map<std::string, bool> links = {
        {"https://console.example.com/api-keys", true},
        {"HTTPS://console.example.com/", true},
        {"http://console.example.com/keys", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https:///no-host", false},
        {"https://exa mple.com", false},
        {"", false},
    };
    for (const auto& [url, offered] : links) {
        SCOPED_TRACE(url);
        // The descriptor is empty and has no documentation page to fall back on, so the outcome
        // depends on the field's URL alone.
        EXPECT_EQ(Rules::keyLink(ProviderDescriptor{}, field("", url)).has_value(), offered);
    }
    // Here the field has no URL at all, unlike the empty text in the table; both give no link.
    EXPECT_EQ(Rules::keyLink(ProviderDescriptor{}, field("")), std::nullopt);
}

TEST(AddAccountInlineRules, aKeyFieldWithoutTitleOrExampleIsStillNamedAndLinked) {
    // A field that says nothing of itself: the generic title stands in, and the provider's
    // documentation serves as the page where the key is found.
    CredentialField bare;
    // The input's text is taken from the field's example, then from its title, then from a generic
    // name. This field has neither of the first two, so "API key" is what remains.
    ProviderDescriptor d = provider(ProviderID::poe, "Poe", LedgerSide::cost, CredentialKind::apiKey(bare));
    d.docURL = "https://docs.example.test/keys";
    auto area = Rules::credentialArea(&d);
    ASSERT_TRUE(area);
    EXPECT_EQ(area->keyPlaceholder, "API key");
    ASSERT_TRUE(area->link);
    EXPECT_EQ(area->link->absoluteString(), "https://docs.example.test/keys");

    // A title without an example names the input; the field's own page wins over the documentation.
    CredentialField titled;
    titled.title = "Personal token";
    titled.obtainURL = "https://console.example.test/tokens";
    // The documentation URL set above is still in place, so the link check below proves precedence
    // and not mere presence. The second field is bare, which brings out its own generic name,
    // "Second key".
    d.credentialKind = CredentialKind::apiKeyPair(titled, CredentialField{}, true);
    area = Rules::credentialArea(&d);
    ASSERT_TRUE(area);
    EXPECT_EQ(area->keyPlaceholder, "Personal token");
    EXPECT_EQ(area->secondPlaceholder, "Second key");
    EXPECT_EQ(area->link->absoluteString(), "https://console.example.test/tokens");

    // Without any usable page there is no link, never a dead one.
    d.docURL = "not a page";
    d.credentialKind = CredentialKind::apiKey(bare);
    // Both sources fail in turn: the field has no URL and the documentation text is not an https
    // address. The area itself still exists, just without a link.
    EXPECT_EQ(Rules::credentialArea(&d)->link, std::nullopt);
}

TEST(AddAccountInlineRules, eachInputIsMaskedUnlessItsValueIsMarkedNotSecret) {
    CredentialField account = field("AC…");
    account.isPublic = true;
    const CredentialField token = field("Paste the token");
    struct Row {
        const char* name;
        CredentialKind kind;
        bool keyIsSecret;
        bool secondIsSecret;
    };
    // The same two fields appear in both orders, showing that masking follows the field's own mark
    // and not its position. For the single key the last column has no meaning and is not compared.
    const Row rows[] = {
        {"account and token", CredentialKind::apiKeyPair(account, token, true), false, true},
        {"key and secret", CredentialKind::apiKeyPair(token, token, true), true, true},
        {"key and site", CredentialKind::apiKeyPair(token, account, true), true, false},
        {"one key", CredentialKind::apiKey(token), true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ProviderDescriptor d = provider(ProviderID::twilio, "Phones", LedgerSide::cost, row.kind);
        const auto area = Rules::credentialArea(&d);
        ASSERT_TRUE(area);
        EXPECT_EQ(area->keyIsSecret, row.keyIsSecret);
        // A single key has no second input, so its masking flag is checked for pairs alone.
        if (row.kind.isApiKeyPair()) {
            EXPECT_EQ(area->secondIsSecret, row.secondIsSecret);
        }
    }
}

// Follows one form from a masked key to a pair whose first input is plain and back again. Carrying
// the key over would put it on screen in clear text, so selectProvider keeps typed values under
// the provider they were typed for.
TEST(AddAccountInlineRules, aKeyTypedMaskedNeverReappearsInAPlainInput) {
    CredentialField sid = field("AC…");
    sid.isPublic = true;
    const std::vector<ProviderDescriptor> list{
        provider(ProviderID::poe, "Masked", LedgerSide::cost, CredentialKind::apiKey(field("sk-…"))),
        provider(ProviderID::twilio, "Plain first", LedgerSide::cost,
                 CredentialKind::apiKeyPair(sid, field("token"), true)),
    };
    // Returns pointers into the list above, matched by position: poe is entry 0 and twilio entry
    // 1. Reordering the list without changing this would swap the two kinds.
    const Rules::Lookup lookup = [&](ProviderID id) -> const ProviderDescriptor* {
        return id == ProviderID::poe ? &list[0] : id == ProviderID::twilio ? &list[1] : nullptr;
    };
    Rules::Form form;
    // Replaces the form's built-in ElevenLabs, which this lookup does not know.
    form.providerID = ProviderID::poe;
    form.secret = "sk-typed";
    Rules::selectProvider(form, ProviderID::twilio, lookup);
    EXPECT_EQ(form.secret, "");
    form.secret = "AC123";
    form.secondary = "auth-token";
    Rules::selectProvider(form, ProviderID::poe, lookup);
    // The masked key returns to its own masked input; the SID and the token stay with Twilio.
    EXPECT_EQ(form.secret, "sk-typed");
    // Nothing was typed as a second value for poe, so it comes back empty; "auth-token" must not
    // follow the form to a provider with one key.
    EXPECT_EQ(form.secondary, "");
}

} // namespace
} // namespace tw
