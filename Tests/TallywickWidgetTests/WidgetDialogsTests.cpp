// The gallery offers every kind in exactly the sizes it supports; the settings dialog lists the
// file's choices with the current one selected, keeps a tag no account carries any more, and offers
// nothing (rather than the preview's accounts) without a file.
#include "GalleryDialog.hpp"
#include "WidgetSettingsDialog.hpp"

#include "Support/TempDirectory.hpp"
#include "Support/Widget/WidgetSnapshot.hpp"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

using test::TempDirectory;

// Drives the gallery and settings dialogs through their buttons and combo boxes, without showing
// them, and compares what they offer with the kind table and a small snapshot. That snapshot holds
// a revenue account, Shop, and a cost account, Models, which share one tag, so both the wording
// per side and the merging of tags can be checked. The settings tests write it to a temporary
// folder and hand the dialog the path, the choice stored so far and the kind.
WidgetSnapshot twoAccounts() {
    std::vector<WidgetSnapshot::Account> accounts;
    for (const char* label : {"Shop", "Models"}) {
        WidgetSnapshot::Account a;
        a.id = UUID();
        a.label = label;
        a.providerName = "Example";
        // The list is still empty on the first pass, so Shop becomes revenue and Models cost.
        a.ledgerSide = accounts.empty() ? LedgerSide::revenue : LedgerSide::cost;
        a.tags = {"studio"};
        accounts.push_back(a);
    }
    return WidgetSnapshot(1, Date{}, "Last 7 days", 7, accounts);
}

std::vector<std::string> items(const QComboBox* box) {
    std::vector<std::string> out;
    for (int i = 0; i < box->count(); ++i) {
        out.push_back(box->itemText(i).toStdString());
    }
    return out;
}

TEST(WidgetGallery, offersEveryKindInTheSizesItSupports) {
    GalleryDialog gallery;
    QSignalSpy added(&gallery, &GalleryDialog::addRequested);
    const QList<QPushButton*> buttons = gallery.findChildren<QPushButton*>();
    std::size_t offered = 0;
    for (const WidgetKind& kind : WidgetKind::all()) {
        offered += kind.families.size();
    }
    for (QPushButton* button : buttons) {
        // Buttons with other texts are left alone, since the spy must count additions and nothing
        // else.
        if (button->text().startsWith(QStringLiteral("Add "))) {
            button->click();
        }
    }
    ASSERT_EQ(static_cast<std::size_t>(added.count()), offered);
    // Every preview carries its mark: the figures are made up.
    std::size_t marks = 0;
    for (const QLabel* label : gallery.findChildren<QLabel*>(QStringLiteral("exampleMark"))) {
        marks += label->text() == QString::fromLatin1(GalleryDialog::exampleMark) ? 1 : 0;
    }
    EXPECT_EQ(marks, offered);
    for (const QList<QVariant>& call : added) {
        // The spy keeps signal arguments as QVariant, in the order the signal declares them: kind
        // first, then size.
        const auto kind = call.at(0).value<WidgetKind::Id>();
        const auto family = call.at(1).value<WidgetFamily>();
        EXPECT_TRUE(WidgetKind::of(kind).supports(family));
    }
}

TEST(WidgetSettings, listsTheFilesChoicesWithTheCurrentOneSelected) {
    const TempDirectory folder;
    const WidgetSnapshot snapshot = twoAccounts();
    folder.write("widget-snapshot.json", snapshot.encoded());
    const auto file = folder / "widget-snapshot.json";
    // The expected id is read from the same snapshot that was written, because the ids are made
    // inside twoAccounts().
    const std::string models = snapshot.accounts[1].id.uuidString();

    WidgetSettingsDialog account(WidgetKind::Id::account, models, file);
    EXPECT_EQ(items(account.choices()), (std::vector<std::string>{"Shop \u2014 Example", "Models \u2014 Example"}));
    EXPECT_EQ(account.choice(), models);

    WidgetSettingsDialog figure(WidgetKind::Id::trend, std::nullopt, file);
    // The side picks the word in front: revenue gives Revenue and cost gives Spend.
    EXPECT_EQ(items(figure.choices()), (std::vector<std::string>{"Revenue \u2014 Shop", "Spend \u2014 Models"}));

    WidgetSettingsDialog tag(WidgetKind::Id::ledger, std::string("gone"), file);
    // studio is on both accounts but is listed once. gone is on neither, so it comes last, kept
    // because it is the stored choice.
    EXPECT_EQ(items(tag.choices()), (std::vector<std::string>{"All accounts", "studio", "gone"}));
    EXPECT_EQ(tag.choice(), "gone");
    // The first row stands for no tag, so choice() turns into an empty optional and not the text
    // of the row.
    tag.choices()->setCurrentIndex(0);
    EXPECT_FALSE(tag.choice());
}

TEST(WidgetSettings, offersNothingWithoutAFile) {
    const TempDirectory folder;
    WidgetSettingsDialog dialog(WidgetKind::Id::metric, std::nullopt, folder / "widget-snapshot.json");
    EXPECT_EQ(dialog.choices()->count(), 0);
    EXPECT_FALSE(dialog.choices()->isEnabled());
    EXPECT_FALSE(dialog.choice());
}

} // namespace
} // namespace tw
