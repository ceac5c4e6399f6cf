// The providers pane on screen: the count line, the clear button and the no-match line, chips that
// toggle the group while the search stays, account counts that follow republished states, the add
// sheet preset to the card's provider, documentation links, and the whole catalogue in a scroll.
#include "Features/Settings/ProvidersPane.hpp"

#include "DesignSystem/TokenLabel.hpp"
#include "Features/AccountSheets/AddAccountSheet.hpp"
#include "Features/Settings/ProviderCard.hpp"
#include "Features/Settings/ProviderFilterChip.hpp"
#include "Foundation/RawEnum.hpp"
#include "Model/AppModel.hpp"
#include "Model/TimerScheduler.hpp"
#include "Providers/ProviderManifest.hpp"
#include "TallywickTests/Model/ModelBench.hpp"

#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

// The floor of 600 seconds is what the card test reads back as "every 10 minutes". The
// documentation address ends in the id's raw value, so the address a click opens tells which
// provider it came from.
ProviderDescriptor make(ProviderID id, std::string name, LedgerSide side, UsageUnit unit) {
    ProviderDescriptor d;
    d.id = id;
    d.displayName = std::move(name);
    d.ledgerSide = side;
    d.unit = unit;
    d.minimumRefreshInterval = 600;
    d.docURL = "https://docs.example.test/" + std::string(rawValue(id));
    d.docCheckedAt = "2025-08-30";
    return d;
}

// Positions: 0 and 2 revenue, 1 credits, 3 a local-file tokens provider with a caveat and a bad link.
std::vector<ProviderDescriptor> catalogue() {
    std::vector<ProviderDescriptor> list{
        make(ProviderID::stripe, "Payments One", LedgerSide::revenue, UsageUnit::usd),
        make(ProviderID::elevenlabs, "Voices", LedgerSide::cost, UsageUnit::credits),
        make(ProviderID::paddle, "Payments Two", LedgerSide::revenue, UsageUnit::usd),
        make(ProviderID::claudeCode, "Assistant", LedgerSide::cost, UsageUnit::tokens),
    };
    list[1].endpoints = {EndpointDoc{"GET", "https://api.voices.test/v1/user/subscription", "Character quota"}};
    list[3].source = SourceKind::localFile;
    list[3].caveat = "Priced at API rates.";
    // Not an https address, so the card for position 3 must come without a documentation link.
    list[3].docURL = "file:///etc/passwd";
    return list;
}

// One account of the given provider. The pane's counts depend on how many of these a test
// publishes, not on the label, which is the same for each.
AccountState state(ProviderID provider) {
    AccountState s;
    s.account.providerID = provider;
    s.account.label = "Account";
    return s;
}

// Holds a model with preview states, a pane on it and a record of what the pane asked for. The
// pane is declared last and so destroyed first, while the model and the vectors its callbacks
// write to still exist.
struct ProvidersPaneBench {
    AppModel model{AppModel::Services{}, [] { return Date::now(); }, std::make_shared<TimerScheduler>()};
    std::vector<std::string> opened;
    std::vector<ProviderID> sheets;
    // Becomes null by itself once the dialog is deleted, so a test can check that the sheet still
    // exists before using it.
    QPointer<QDialog> lastSheet;
    std::unique_ptr<ProvidersPane> pane;

    explicit ProvidersPaneBench(std::vector<ProviderDescriptor> list = catalogue()) {
        AppModel::Preview preview;
        preview.states = {state(ProviderID::stripe), state(ProviderID::elevenlabs), state(ProviderID::elevenlabs)};
        // Published before the pane is built, so the first account counts already come from these
        // states: one for stripe, two for elevenlabs, none for the others.
        model.showPreview(preview);
        // Both callbacks record instead of acting: a documentation click stores the address and
        // opens no browser, and an add click stores the provider and returns a plain dialog in
        // place of the real sheet.
        pane = std::make_unique<ProvidersPane>(
            model, std::move(list), [this](const std::string& address) { opened.push_back(address); },
            [this](AppModel&, ProviderID provider, QWidget* parent) {
                sheets.push_back(provider);
                lastSheet = new QDialog(parent);
                return lastSheet.data();
            });
        pane->resize(604, 540);
    }

    // Asks whether the widget would be visible if the pane were shown. Most tests here never show
    // the pane, and isVisible() would then be false for everything.
    bool shown(QWidget* w) const { return w->isVisibleTo(pane.get()); }
    std::vector<bool> cardsShown() const {
        std::vector<bool> out;
        // Covers the bench's own four providers, with the index being the catalogue position. A
        // missing card counts as not shown.
        for (size_t i = 0; i < 4; ++i) {
            out.push_back(pane->card(i) && shown(pane->card(i)));
        }
        return out;
    }
    std::optional<std::string> countLine() const {
        // A hidden label reads as no line at all, whatever text it still holds, which matches the
        // optional that the model returns.
        return shown(pane->countLabel()) ? std::optional(pane->countLabel()->text().toStdString()) : std::nullopt;
    }
    void type(const QString& text) {
        pane->searchField()->setFocus();
        // Selecting the old text makes the first key replace it, so each call sets a new query
        // instead of adding to the last one. Real key events also take the same path as a user's
        // typing.
        pane->searchField()->selectAll();
        QTest::keyClicks(pane->searchField(), text);
    }
};

TEST(ProvidersPane, startsWithEveryGroupAndNoCountLine) {
    ProvidersPaneBench b;
    EXPECT_EQ(b.countLine(), std::nullopt);
    EXPECT_FALSE(b.shown(b.pane->clearButton()));
    EXPECT_FALSE(b.shown(b.pane->emptyLabel()));
    EXPECT_EQ(b.cardsShown(), (std::vector<bool>{true, true, true, true}));
    ASSERT_EQ(b.pane->chips().size(), 4u);
    EXPECT_TRUE(b.pane->chips()[0]->isActive());
    EXPECT_EQ(b.pane->searchField()->placeholderText().toStdString(),
              "Search a provider, an endpoint, what it reports");
}

TEST(ProvidersPane, searchAndChipsNarrowAndWidenTogether) {
    ProvidersPaneBench b;
    b.type(QStringLiteral("   "));
    EXPECT_EQ(b.countLine(), "4 of 4") << "blanks match everything yet count as a search";
    EXPECT_TRUE(b.shown(b.pane->clearButton()));

    b.type(QStringLiteral("PAYMENTS"));
    // Upper case finds "Payments One" and "Payments Two" at positions 0 and 2, so letter case
    // plays no part in the search.
    EXPECT_EQ(b.cardsShown(), (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(b.countLine(), "2 of 4");

    // A chip narrows within the search; a second click on it widens again, the search kept.
    b.pane->chips()[1]->click(); // Revenue
    EXPECT_TRUE(b.pane->chips()[1]->isActive());
    EXPECT_FALSE(b.pane->chips()[0]->isActive());
    b.pane->chips()[2]->click(); // Credits: no credits provider is called "payments"
    EXPECT_EQ(b.cardsShown(), (std::vector<bool>{false, false, false, false}));
    EXPECT_TRUE(b.shown(b.pane->emptyLabel()));
    EXPECT_EQ(b.pane->emptyLabel()->text().toStdString(), "Nothing matches, which may mean it is not supported yet.");
    EXPECT_EQ(b.countLine(), "0 of 4");
    EXPECT_EQ(b.pane->chips().size(), 4u) << "chips never depend on the search";
    // The second click on Credits clears the group, and "All" becomes active again. The typed
    // query stays, in the letter case it was typed in.
    b.pane->chips()[2]->click();
    EXPECT_EQ(b.pane->group(), std::nullopt);
    EXPECT_TRUE(b.pane->chips()[0]->isActive());
    EXPECT_EQ(b.pane->query(), "PAYMENTS");

    // Clearing keeps the chosen group.
    b.pane->chips()[1]->click();
    // The clear button empties the query only. With revenue still chosen the count line stays at
    // "2 of 4", while the button itself hides because it depends on the query alone.
    b.pane->clearButton()->click();
    EXPECT_EQ(b.pane->query(), "");
    EXPECT_TRUE(b.pane->searchField()->text().isEmpty());
    EXPECT_EQ(b.pane->group(), "revenue");
    EXPECT_EQ(b.countLine(), "2 of 4");
    EXPECT_FALSE(b.shown(b.pane->clearButton()));
    // With the query already empty, "All" removes the last filter, so the count line disappears
    // and all four cards return.
    b.pane->chips()[0]->click();
    EXPECT_EQ(b.countLine(), std::nullopt);
    EXPECT_EQ(b.cardsShown(), (std::vector<bool>{true, true, true, true}));
}

TEST(ProviderFilterChip, hoverFollowsThePointerAndActiveIsSetByItsOwner) {
    ProviderFilterChip chip(QStringLiteral("Credits"), false);
    EXPECT_FALSE(chip.isHovering());
    // The events are made by hand and sent straight to the chip, so the test needs no real pointer
    // or visible window. sendEvent delivers before it returns, and the state can be read on the
    // next line.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&chip, &enter);
    EXPECT_TRUE(chip.isHovering());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&chip, &leave);
    EXPECT_FALSE(chip.isHovering());
    // A click reports, and only the pane decides what is active.
    chip.click();
    EXPECT_FALSE(chip.isActive());
    chip.setActive(true);
    EXPECT_TRUE(chip.isActive());
    // The chip must ask for more width than its text takes, or the title would have no room around
    // it.
    EXPECT_GT(chip.sizeHint().width(), chip.fontMetrics().horizontalAdvance(chip.text()));
}

TEST(ProvidersPane, headersFollowTheirSections) {
    ProvidersPaneBench b;
    ASSERT_EQ(b.pane->headers().size(), 3u); // revenue, credits, tokens
    // Only Voices answers "quota", through its endpoint description. The other headers are hidden
    // rather than removed, so the indices still mean revenue, credits and tokens.
    b.type(QStringLiteral("quota"));
    EXPECT_EQ(b.cardsShown(), (std::vector<bool>{false, true, false, false}));
    EXPECT_FALSE(b.shown(b.pane->headers()[0]));
    EXPECT_TRUE(b.shown(b.pane->headers()[1]));
    EXPECT_FALSE(b.shown(b.pane->headers()[2]));
}

TEST(ProvidersPane, cardsCountAccountsAndFollowRepublishedStates) {
    ProvidersPaneBench b;
    EXPECT_EQ(b.pane->card(0)->countLabel()->text().toStdString(), "1 account");
    EXPECT_EQ(b.pane->card(1)->countLabel()->text().toStdString(), "2 accounts");
    EXPECT_EQ(b.pane->card(2)->countLabel()->text().toStdString(), "0 accounts");
    AppModel::Preview preview;
    preview.states = {state(ProviderID::paddle)};
    // The new states replace the old ones, so elevenlabs falls from 2 accounts to 0 while paddle
    // rises to 1. The labels are read without running the event loop, so the cards must update
    // before showPreview returns.
    b.model.showPreview(preview);
    EXPECT_EQ(b.pane->card(1)->countLabel()->text().toStdString(), "0 accounts");
    EXPECT_EQ(b.pane->card(2)->countLabel()->text().toStdString(), "1 account");
}

TEST(ProvidersPane, cardRowsNotesEndpointsAndLinks) {
    ProvidersPaneBench b;
    ProviderCard* voices = b.pane->card(1);
    EXPECT_EQ(voices->meterLabel()->text().toStdString(), "Meters in credits. Polls no faster than every 10 minutes.");
    ASSERT_EQ(voices->endpointLabels().size(), 1u);
    EXPECT_EQ(voices->endpointLabels()[0]->text().toStdString(), "GET https://api.voices.test/v1/user/subscription");
    // The row shows method and address, and the description appears only as a tooltip.
    EXPECT_EQ(voices->endpointLabels()[0]->toolTip().toStdString(), "Character quota");
    EXPECT_EQ(voices->addButton()->toolTip().toStdString(), "Add a Voices account");
    ASSERT_NE(voices->documentationLink(), nullptr);
    EXPECT_EQ(voices->documentationLink()->text().toStdString(), "Documentation, checked 2025-08-30");
    // The click goes through the opener passed to the pane, so the address lands in the bench's
    // list.
    QTest::mouseClick(voices->documentationLink(), Qt::LeftButton);
    EXPECT_EQ(b.opened, std::vector<std::string>{"https://docs.example.test/elevenlabs"});

    ProviderCard* local = b.pane->card(3);
    // Two notes: one from the local-file source, then the caveat from the catalogue.
    ASSERT_EQ(local->noteLabels().size(), 2u);
    EXPECT_EQ(local->noteLabels()[0]->text().toStdString(),
              "Reads files this tool already wrote on your Mac. Nothing is sent anywhere, and no key is needed.");
    EXPECT_EQ(local->noteLabels()[1]->text().toStdString(), "Priced at API rates.");
    EXPECT_EQ(local->documentationLink(), nullptr) << "only https documentation is linked";
    EXPECT_TRUE(local->endpointLabels().empty());
}

// While adding() holds a provider, further add clicks do nothing. Closing the sheet resets it, and
// the query and group stay as they were because opening a sheet doesn't touch them.
TEST(ProvidersPane, addOpensOneSheetPresetToTheCardAndClosingKeepsTheFilters) {
    ProvidersPaneBench b;
    b.type(QStringLiteral("voi"));
    b.pane->chips()[2]->click();
    b.pane->card(1)->addButton()->click();
    EXPECT_EQ(b.sheets, std::vector<ProviderID>{ProviderID::elevenlabs});
    EXPECT_EQ(b.pane->adding(), ProviderID::elevenlabs);
    b.pane->card(1)->addButton()->click();
    EXPECT_EQ(b.sheets.size(), 1u) << "one sheet at a time";
    ASSERT_TRUE(b.lastSheet);
    // Rejecting must clear adding() at once, as no event loop runs before the next check. If it
    // stayed set, the pane would not open another sheet.
    b.lastSheet->reject();
    EXPECT_EQ(b.pane->adding(), std::nullopt);
    EXPECT_EQ(b.pane->query(), "voi");
    EXPECT_EQ(b.pane->group(), "credits");
}

TEST(ProvidersPane, wholeCatalogueIsListedOnceAndScrolls) {
    ProvidersPaneBench b(ProviderManifest::all());
    // Unlike most tests here, this one needs the pane shown and its events processed, since the
    // scroll range is only known after layout.
    b.pane->show();
    QApplication::processEvents();
    size_t cards = 0;
    for (size_t i = 0; i < ProviderManifest::all().size(); ++i) {
        // A card counts only if it exists and would be visible, so a provider left out of every
        // section makes the total fall short.
        cards += b.pane->card(i) && b.shown(b.pane->card(i)) ? 1 : 0;
    }
    EXPECT_EQ(cards, ProviderManifest::all().size());
    QScrollBar* bar = b.pane->scrollArea()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    EXPECT_EQ(bar->value(), bar->maximum());
    // Exactly one provider answers this text, and the total in the count line stays the size of
    // the whole catalogue.
    b.type(QStringLiteral("black-forest"));
    EXPECT_EQ(b.countLine(), "1 of " + std::to_string(ProviderManifest::all().size()));
}

TEST(ProvidersPane, theRealSheetOpensWithTheCardsProviderAndItsName) {
    test::ModelBench bench;
    AppModel& model = bench.make();
    // Without the optional arguments the pane uses the full catalogue and opens the real sheet,
    // the part that the bench above replaces.
    ProvidersPane pane(model);
    size_t stripe = 0;
    // card() takes a catalogue position, so the position is looked up instead of written down. The
    // loop has no end check and relies on stripe being in the manifest.
    while (ProviderManifest::all()[stripe].id != ProviderID::stripe) {
        ++stripe;
    }
    pane.card(stripe)->addButton()->click();
    // The cast gives null for any other kind of dialog, so the next check also proves that the
    // real sheet was opened.
    auto* sheet = qobject_cast<AddAccountSheet*>(pane.addSheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->form().providerID, ProviderID::stripe);
    EXPECT_EQ(sheet->form().label, ProviderManifest::descriptor(ProviderID::stripe)->displayName);
    sheet->reject();
    QApplication::processEvents();
    EXPECT_EQ(pane.adding(), std::nullopt);
    bench.settle();
}

} // namespace
} // namespace tw
