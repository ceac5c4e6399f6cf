// Why an account form holds a button back, said beside the input it is about: the rules alone, and
// the add sheet, the walkthrough and the edit sheet over a real model, across WooCommerce's address,
// Datadog's key pair, Shopify's shop and a pair where either key is enough.
#include "Features/AccountSheets/AddAccountSheet.hpp"
#include "Features/AccountSheets/CredentialBlock.hpp"
#include "Features/AccountSheets/EditAccountSheet.hpp"
#include "Features/AccountSheets/FormReasons.hpp"
#include "Features/AccountSheets/SettingsBlock.hpp"
#include "Features/AccountSheets/SheetParts.hpp"
#include "Features/Onboarding/AddAccountInline.hpp"
#include "Foundation/RawEnum.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Support/Catalogue/ProviderCoverage.hpp"
#include "TallywickTests/Model/ModelBench.hpp"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using detail::FormReason;
using detail::FormReasons;
using Place = FormReason::Place;
using test::ModelBench;

// Takes the manifest's own entry, so the rules are checked against the titles, settings and
// credential kinds the app really uses.
const ProviderDescriptor* described(ProviderID id) {
    return ProviderManifest::descriptor(id);
}

// The length is passed along because a string_view need not end in a zero byte. Decoding as UTF-8
// keeps the curly quotes of the sentences intact for comparison.
QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A pair of two secrets of which either is enough, so the "one of two" reason has a provider.
ProviderDescriptor eitherKeyPair() {
    ProviderDescriptor d;
    // The id is borrowed from a real provider. The rules are handed this descriptor directly, so
    // the pair below decides the outcome and not the manifest's entry for that id.
    d.id = ProviderID::replicate;
    d.displayName = "Either";
    d.credentialKind = CredentialKind::apiKeyPair(CredentialField{"Key", "k", "", std::nullopt, true, {}},
                                                  CredentialField{"Token", "t", "", std::nullopt, true, {}}, false);
    return d;
}

// One form state and the reason it must give, or none when the button may run.
struct Case {
    // Names the row in the trace of a failed check, since all rows run through the same lines.
    const char* name;
    ProviderID provider;
    const char* label;
    const char* secret;
    // What goes in the second input. That is a secret for WooCommerce and Datadog but the shop's
    // address for Shopify, so a complaint about the shop belongs beside this input.
    const char* second;
    // WooCommerce's store address; absent leaves it untouched.
    std::optional<const char*> store;
    // Absent means no reason at all and enabled buttons; present means exactly this one reason,
    // compared whole with its place, key, text and wrong flag.
    std::optional<FormReason> expected;
};

// The tail shared by every Shopify complaint; a row puts the quoted value in front of it. It has
// to be defined above the table, because objects in one file are initialised in order and the
// table's rows copy it.
const std::string shopSentence =
    " is not a myshopify.com address. Use the one under Settings, Domains in Shopify admin.";

// Each failing row breaks one thing only, so one reason is due. The last flag separates a missing
// value from a bad one: an empty store address is merely needed (false), while “shop” was typed
// and cannot be read (true). Quoted values keep the user's own spelling, as in “Shop.Example.com”,
// and a shop of one blank counts as missing.
const Case addCases[] = {
    {"a store with its address", ProviderID::woocommerce, "Shop", "ck_1", "cs_1", "shop.example.com", std::nullopt},
    {"a store without its address", ProviderID::woocommerce, "Shop", "ck_1", "cs_1", "",
     FormReason{Place::setting, "store", "Store address is needed to read the store.", false}},
    {"a store address that is one word", ProviderID::woocommerce, "Shop", "ck_1", "cs_1", "shop",
     FormReason{Place::setting, "store",
                "“shop” cannot be read as a host name. Type the address as in shop.example.com.", true}},
    {"a store address with blanks", ProviderID::woocommerce, "Shop", "ck_1", "cs_1", "not a host",
     FormReason{Place::setting, "store",
                "“not a host” cannot be read as a host name. Type the address as in shop.example.com.", true}},
    {"Datadog without its application key", ProviderID::datadog, "Ops", "dd-api", "", std::nullopt,
     FormReason{Place::secondary, "", "Application key is needed as well: Datadog reads with both.", false}},
    {"Datadog without its API key", ProviderID::datadog, "Ops", "", "dd-app", std::nullopt,
     FormReason{Place::primary, "", "API key is needed as well: Datadog reads with both.", false}},
    {"Datadog with both keys", ProviderID::datadog, "Ops", "dd-api", "dd-app", std::nullopt, std::nullopt},
    {"a shop without myshopify.com", ProviderID::shopify, "Shop", "shpat_1", "my-shop", std::nullopt,
     FormReason{Place::secondary, "shop", "“my-shop”" + shopSentence, true}},
    {"a shop's custom domain", ProviderID::shopify, "Shop", "shpat_1", "Shop.Example.com", std::nullopt,
     FormReason{Place::secondary, "shop", "“Shop.Example.com”" + shopSentence, true}},
    {"no shop", ProviderID::shopify, "Shop", "shpat_1", " ", std::nullopt,
     FormReason{Place::secondary, "shop", "Shop domain is needed to read the shop.", false}},
    {"a shop as its admin shows it", ProviderID::shopify, "Shop", "shpat_1", "https://acme.myshopify.com/",
     std::nullopt, std::nullopt},
    {"a label of blanks", ProviderID::datadog, " \t", "dd-api", "dd-app", std::nullopt,
     FormReason{Place::label, "", "A label is needed.", false}},
};

std::map<std::string, std::string> storeSetting(const Case& row) {
    // An untouched address gives an empty map, whereas a row with "" gives an entry holding an
    // empty value. Both forms can occur, so the two are kept apart.
    if (!row.store) {
        return {};
    }
    return {{"store", *row.store}};
}

TEST(FormReasons, eachHeldBackAddSaysWhyBesideItsInput) {
    for (const Case& row : addCases) {
        SCOPED_TRACE(row.name);
        // The rules run here on plain values with no widgets; the AccountForms tests put the same
        // rows through real forms.
        const std::vector<FormReason> reasons =
            FormReasons::forAdd(row.label, described(row.provider), row.secret, row.second, storeSetting(row));
        if (row.expected) {
            // Must hold before the first element is read, and it also rules out a second,
            // unrelated reason for the same form state.
            ASSERT_EQ(reasons.size(), 1u);
            EXPECT_EQ(reasons[0], *row.expected);
        } else {
            EXPECT_TRUE(reasons.empty());
        }
    }
    // Either key of such a pair is enough; with neither, the first input says so.
    const ProviderDescriptor either = eitherKeyPair();
    // Two empty inputs give one reason beside the first, not one beside each, since filling either
    // would settle it.
    EXPECT_EQ(FormReasons::forAdd("Mine", &either, "", "", {}),
              (std::vector<FormReason>{{Place::primary, "", std::string(FormReasons::eitherKeyNeeded), false}}));
    // Only the second value is given here, which shows that the rule does not insist on the first.
    EXPECT_TRUE(FormReasons::forAdd("Mine", &either, "", "t", {}).empty());
}

TEST(FormReasons, theEditSheetHoldsBackSaveAndTestForAMissingOrAnUnreadableValue) {
    const ProviderDescriptor* store = described(ProviderID::woocommerce);
    // In the edit sheet the shop is judged as a setting, so its reason carries Place::setting,
    // where the add rules give Place::secondary for the same mistake.
    const ProviderDescriptor* shop = described(ProviderID::shopify);
    // An emptied address is held back by both: the account could not be read without it.
    EXPECT_EQ(
        FormReasons::forSave("Shop", store, {{"store", ""}}),
        (std::vector<FormReason>{{Place::setting, "store", "Store address is needed to read the store.", false}}));
    // A test takes no label, so only the settings can hold it back.
    EXPECT_EQ(
        FormReasons::forTest(store, {{"store", ""}}),
        (std::vector<FormReason>{{Place::setting, "store", "Store address is needed to read the store.", false}}));
    // A typed address that names no host: both, with what is wrong with the typed value.
    const FormReason unreadable{Place::setting, "store",
                                "“shop” cannot be read as a host name. Type the address as in shop.example.com.", true};
    // Save and Test must give the identical reason, or the sheet would explain one mistake in two
    // ways.
    EXPECT_EQ(FormReasons::forSave("Shop", store, {{"store", "shop"}}), std::vector<FormReason>{unreadable});
    EXPECT_EQ(FormReasons::forTest(store, {{"store", "shop"}}), std::vector<FormReason>{unreadable});
    // Shopify's shop is held to its own rule in the edit sheet as well.
    EXPECT_EQ(FormReasons::forSave("Shop", shop, {{"shop", "my-shop"}}),
              (std::vector<FormReason>{{Place::setting, "shop", "“my-shop”" + shopSentence, true}}));
    // The accepted counterpart: without it, a rule that refused every shop would pass the check
    // above.
    EXPECT_TRUE(FormReasons::forTest(shop, {{"shop", "acme.myshopify.com"}}).empty());
    // Only the label holds back the save of a provider without settings.
    EXPECT_EQ(FormReasons::forSave("", described(ProviderID::poe), {}),
              (std::vector<FormReason>{{Place::label, "", "A label is needed.", false}}));
}

TEST(FormReasons, aProviderThatIsOnlyListedCanNeverBeTested) {
    // Runs over the whole manifest, so a provider added later is covered without a change here.
    // The reason must be present exactly when the coverage says the service is not read.
    for (const ProviderDescriptor& descriptor : ProviderManifest::all()) {
        SCOPED_TRACE(descriptor.displayName);
        EXPECT_EQ(FormReasons::testNeverReads(&descriptor).has_value(), !ProviderCoverage::readsService(descriptor));
    }
    // Without a descriptor nothing is known about coverage, so no claim is made.
    EXPECT_FALSE(FormReasons::testNeverReads(nullptr));
}

// The input a reason belongs beside, in a credential block (add sheet, walkthrough).
detail::SymbolLine* lineIn(CredentialBlock* block, detail::SymbolLine* label, const FormReason& reason) {
    // The label's line belongs to the form and is passed in; the other places are looked up in the
    // block. A setting that neither part has ends in a null pointer.
    switch (reason.place) {
    case Place::label:
        return label;
    case Place::primary:
        // The flag picks the input: false is the first and true the second, the same as for
        // input().
        return block->reasonLine(false);
    case Place::secondary:
        return block->reasonLine(true);
    case Place::setting:
        // A setting may sit in the required part or the advanced one, and a reason does not say
        // which. Each part is asked for the key and the first that has a line for it wins.
        for (SettingsBlock* part : {block->required(), block->advanced()}) {
            if (detail::SymbolLine* line = part->reasonLine(reason.key)) {
                return line;
            }
        }
    }
    return nullptr;
}

// Types a row into a form as a user would, through the inputs, so the form's own reactions to
// changed text are exercised. The block must have a second input, which holds for every provider
// in the table.
void fill(CredentialBlock* block, QLineEdit* label, const Case& row) {
    label->setText(QString::fromUtf8(row.label));
    block->input(false)->setText(QString::fromUtf8(row.secret));
    block->input(true)->setText(QString::fromUtf8(row.second));
    if (row.store) {
        // The cast relies on the store address being a free text input. Only WooCommerce rows
        // carry a store value, so the lookup is not made for a provider without that setting.
        static_cast<QLineEdit*>(block->settingInput("store"))->setText(QString::fromUtf8(*row.store));
    }
}

// Exactly the expected reason is in view, beside its input, and nothing else says anything.
void expectOnlyReason(QWidget* form, detail::SymbolLine* expected, const std::optional<FormReason>& reason) {
    // The search goes through all descendants, so a reason shown beside the wrong input is found
    // as well.
    for (detail::SymbolLine* line : form->findChildren<detail::SymbolLine*>()) {
        if (line == expected) {
            // A line to look for without a reason to compare it with would be a mistake in the
            // caller, and the lines below read through the optional.
            ASSERT_TRUE(reason);
            EXPECT_TRUE(line->isVisibleTo(form));
            EXPECT_EQ(line->text(), qt(reason->text));
            // The mark tells the two kinds apart: a triangle for a typed value that is wrong, such
            // as “shop”, and a plain circle for one still missing.
            EXPECT_EQ(line->symbol(), reason->wrong ? "exclamationmark.triangle.fill" : "exclamationmark.circle");
        } else if (line->isVisibleTo(form)) {
            // The other lines in view are the provider's own notes, never a reason.
            for (const Case& row : addCases) {
                // Compared with the sentences of the whole table and not just this row's, so a
                // reason that fits another case is caught too.
                if (row.expected) {
                    EXPECT_NE(line->text(), qt(row.expected->text));
                }
            }
        }
    }
}

TEST(AccountForms, aDisabledAddSaysWhyInTheSheetAndTheWalkthrough) {
    ModelBench bench;
    AppModel& model = bench.make();
    // The model is shared, but every row gets a fresh sheet and a fresh walkthrough, so no reason
    // can be left over from the row before.
    for (const Case& row : addCases) {
        SCOPED_TRACE(row.name);
        {
            SCOPED_TRACE("add sheet");
            AddAccountSheet sheet(model, row.provider);
            sheet.show();
            fill(sheet.credentialBlock(), sheet.labelInput(), row);
            EXPECT_EQ(sheet.primaryButton()->isEnabled(), !row.expected);
            // In the add sheet Test is held back by the same reasons as Add, even by a label of
            // blanks; the edit sheet's forTest is given no label.
            EXPECT_EQ(sheet.testButton()->isEnabled(), !row.expected);
            expectOnlyReason(
                &sheet, row.expected ? lineIn(sheet.credentialBlock(), sheet.labelReason(), *row.expected) : nullptr,
                row.expected);
        }
        {
            SCOPED_TRACE("walkthrough");
            AddAccountInline form(model, std::nullopt, [] {});
            form.show();
            // The picker stores each provider's raw value as its item data. Choosing one changes
            // the credential block, so the block is asked for only after this line.
            form.providerPicker()->setCurrentIndex(form.providerPicker()->findData(qt(rawValue(row.provider))));
            fill(form.credentialBlock(), form.labelField(), row);
            // The block was put into a form already on screen and becomes visible with the next
            // turn of the event loop. Without that turn the visibility checks would find its lines
            // hidden.
            QApplication::processEvents();
            EXPECT_EQ(form.addButton()->isEnabled(), !row.expected);
            expectOnlyReason(&form,
                             row.expected ? lineIn(form.credentialBlock(), form.labelReason(), *row.expected) : nullptr,
                             row.expected);
        }
    }
}

TEST(AccountForms, aRequiredSettingIsMarkedAndTheWalkthroughShowsTheHelpItNeeds) {
    ModelBench bench;
    AppModel& model = bench.make();
    AddAccountInline form(model, std::nullopt, [] {});
    form.show();
    form.providerPicker()->setCurrentIndex(form.providerPicker()->findData(QStringLiteral("woocommerce")));
    // A block put into a form already shown is shown by the next turn of the event loop.
    QApplication::processEvents();
    // The three flags gather over all labels, so the test does not depend on where in the form
    // each text stands.
    bool marked = false;
    bool helped = false;
    bool keyHelpInView = false;
    for (const QLabel* label : form.findChildren<QLabel*>()) {
        // A hidden label helps nobody, so its text must not count as shown.
        if (!label->isVisibleTo(&form)) {
            continue;
        }
        // The title is matched whole because the “(required)” mark is the point; the help texts
        // are matched by a phrase, leaving the rest of their wording free.
        marked = marked || label->text() == QStringLiteral("Store address (required)");
        helped = helped || label->text().contains(QStringLiteral("Requests go to this host only"));
        keyHelpInView = keyHelpInView || label->text().contains(QStringLiteral("Read permission is enough"));
    }
    EXPECT_TRUE(marked);
    EXPECT_TRUE(helped);
    // A key's how-to still waits in its tooltip in the small window.
    EXPECT_FALSE(keyHelpInView);
    EXPECT_TRUE(form.keyInput(false)->toolTip().contains(QStringLiteral("Read permission is enough")));
}

// A shown edit sheet over one stored account with chosen settings. Members are destroyed in
// reverse order, so the sheet, declared last, goes before the bench whose model it uses.
struct Edited {
    ModelBench bench;
    AppModel* model = nullptr;
    std::unique_ptr<EditAccountSheet> sheet;

    Edited(ProviderID provider, std::map<std::string, std::string> overrides) {
        const AccountConfig account = bench.add(provider, "Alpha", "stored-key-0000");
        // A pair of keys reads only with both halves.
        bench.keychain->store(account.secondaryKeychainReference(), "stored-second-0000");
        // The settings go straight into the stored config before the model is made, so they arrive
        // through an ordinary reload, as they would at a real start.
        bench.configStore->mutate([&](AppConfig& config) { config.accounts.at(0).overrides = overrides; });
        model = &bench.make();
        model->reload();
        bench.settle();
        sheet = std::make_unique<EditAccountSheet>(*model, model->states().at(0));
        sheet->show();
        // A second settle, because opening the sheet begins lookups of its own that the first
        // could not cover.
        bench.settle();
    }
};

TEST(AccountForms, aDisabledSaveOrTestInTheEditSheetSaysWhatIsWrongWithTheTypedValue) {
    // One value typed over a stored good one: key names the setting, saves and tests say which
    // buttons must stay enabled, and reason is the sentence due beside the input, or absent when
    // there is nothing to say.
    struct Row {
        const char* name;
        ProviderID provider;
        const char* key;
        const char* typed;
        bool saves;
        bool tests;
        std::optional<std::string> reason;
    };
    const Row rows[] = {
        {"a store address", ProviderID::woocommerce, "store", "new.example.com", true, true, std::nullopt},
        {"an unreadable store address", ProviderID::woocommerce, "store", "shop", false, false,
         "“shop” cannot be read as a host name. Type the address as in shop.example.com."},
        {"an emptied store address", ProviderID::woocommerce, "store", "", false, false,
         "Store address is needed to read the store."},
        {"a shop", ProviderID::shopify, "shop", "acme.myshopify.com", true, true, std::nullopt},
        {"a shop's custom domain", ProviderID::shopify, "shop", "shop.acme.com", false, false,
         "“shop.acme.com”" + shopSentence},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The stored address is valid for its provider, so whatever holds a button back comes from
        // the typed value.
        Edited edited(row.provider,
                      {{row.key, row.provider == ProviderID::shopify ? "old.myshopify.com" : "old.example.com"}});
        EditAccountSheet& sheet = *edited.sheet;
        // Shopify's shop is edited in the second input, while the store address lives in a
        // settings block. The qobject_cast gives null if that setting is not a line edit, and the
        // assertion stops the row there.
        QLineEdit* input = row.provider == ProviderID::shopify ? sheet.secondInput()
                                                               : qobject_cast<QLineEdit*>(sheet.settingInput(row.key));
        ASSERT_NE(input, nullptr);
        input->setText(QString::fromUtf8(row.typed));
        EXPECT_EQ(sheet.saveButton()->isEnabled(), row.saves);
        EXPECT_EQ(sheet.testButton()->isEnabled(), row.tests);
        // Shopify's line is known at once and the loop leaves it alone. For the others it starts
        // as null, and the first settings block with a line for the key supplies it.
        detail::SymbolLine* line = row.provider == ProviderID::shopify ? sheet.secondReason() : nullptr;
        for (SettingsBlock* block : sheet.findChildren<SettingsBlock*>()) {
            line = line ? line : block->reasonLine(row.key);
        }
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->isVisibleTo(&sheet), row.reason.has_value());
        if (row.reason) {
            EXPECT_EQ(line->text(), qt(*row.reason));
            // A test is never started with a value the sheet says will not read.
            const std::size_t before = edited.bench.http->requestCount();
            // Called directly, since a disabled button swallows clicks. This checks that the test
            // itself refuses, not just its button.
            sheet.test();
            edited.bench.settle();
            EXPECT_FALSE(sheet.isTesting());
            // After settling, isTesting would also be false for a test that had run and finished;
            // the unchanged count shows that none was sent.
            EXPECT_EQ(edited.bench.http->requestCount(), before);
        }
    }
    // A label of blanks holds the save back with its own line.
    Edited edited(ProviderID::poe, {});
    // Poe has no settings, so the label is the only thing that can hold this save back.
    edited.sheet->labelInput()->setText(QStringLiteral("  "));
    EXPECT_FALSE(edited.sheet->saveButton()->isEnabled());
    EXPECT_TRUE(edited.sheet->labelReason()->isVisibleTo(edited.sheet.get()));
    EXPECT_EQ(edited.sheet->labelReason()->text(), QStringLiteral("A label is needed."));
}

TEST(AccountForms, theEditSheetsTestReachesTheTypedAddressNotTheStoredOne) {
    Edited edited(ProviderID::woocommerce, {{"store", "old.example.com"}});
    // Both hosts are given a good reply. A test sent to the old address would therefore succeed
    // too, and only the request counts can tell where it went.
    for (const char* host : {"https://old.example.com", "https://new.example.com"}) {
        edited.bench.http->always(std::string(host) + "/wp-json/wc/v3/reports/sales",
                                  test::Reply::json(R"([{"total_sales":"1.00","net_sales":"1.00","total_orders":1}])"));
    }
    // Typed with capitals although the reply is registered in lower case, so the host has to be
    // lowered before the request is sent.
    static_cast<QLineEdit*>(edited.sheet->settingInput("store"))->setText(QStringLiteral("New.Example.com"));
    ASSERT_TRUE(edited.sheet->testButton()->isEnabled());
    // The reload may already have reached the stored address, so its count is taken first and must
    // not grow.
    const std::size_t stored = edited.bench.requestsTo("https://old.example.com/");
    edited.sheet->testButton()->click();
    edited.bench.settle();
    // At least one, because how many requests a test makes is not the point here, only which host
    // receives them.
    EXPECT_GE(edited.bench.requestsTo("https://new.example.com/"), 1u);
    EXPECT_EQ(edited.bench.requestsTo("https://old.example.com/"), stored);
}

TEST(AccountForms, aListedOnlyProvidersTestIsHeldBackWithTheCoverageSentenceAsItsTooltip) {
    const auto listed =
        std::find_if(ProviderManifest::all().begin(), ProviderManifest::all().end(), [](const ProviderDescriptor& d) {
            // A single key is asked for so that filling the first input completes the form; with a
            // pair, a missing second value could hold the buttons back and hide the reason under
            // test.
            return !ProviderCoverage::readsService(d) && d.credentialKind.isApiKey();
        });
    // The iterator is read through several times below, so the test has to stop here if no such
    // provider is left.
    ASSERT_NE(listed, ProviderManifest::all().end());
    ModelBench bench;
    AppModel& model = bench.make();
    AddAccountSheet sheet(model, listed->id);
    sheet.show();
    // Only the key is typed. Add being enabled below therefore also shows that the sheet opens
    // with a label already filled in.
    sheet.credentialBlock()->input(false)->setText(QStringLiteral("key-typed"));
    // The account may still be added, to keep it with the others; a test could never read it.
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());
    EXPECT_FALSE(sheet.testButton()->isEnabled());
    EXPECT_EQ(sheet.testButton()->toolTip(), qt(ProviderCoverage::listedOnlyNote));
    // Even an answer that arrives is the note, not a fault.
    sheet.showTestResult(AppModel::ConnectionTest::failure("Anything"));
    // The circle marks a note, where a triangle would mark something wrong, and the handed-in text
    // “Anything” is replaced by the coverage sentence.
    EXPECT_EQ(sheet.resultLine()->symbol(), "exclamationmark.circle");
    EXPECT_EQ(sheet.resultLine()->text(), qt(ProviderCoverage::listedOnlyNote));

    // The edit sheet of such an account says the same on its button, which stays disabled.
    Edited edited(listed->id, {});
    EXPECT_FALSE(edited.sheet->testButton()->isEnabled());
    EXPECT_EQ(edited.sheet->testButton()->toolTip(), qt(ProviderCoverage::listedOnlyNote));
    // Save does not depend on the service being read, so such an account can still be renamed.
    EXPECT_TRUE(edited.sheet->saveButton()->isEnabled());
}

} // namespace
} // namespace tw
