// Scenes of the first-run walkthrough: the welcome page, the side page with a side chosen, the add
// form filtered to that side (and at its longest, with a key pair and an error line), and the last
// page once accounts exist. Pages are reached by pressing the footer's main button; the gallery
// renders with motion off, so each page is at rest.
#include "Scenes/Scenes.hpp"

#include "Features/AccountSheets/CredentialBlock.hpp"
#include "Features/Onboarding/AddAccountInline.hpp"
#include "Features/Onboarding/OnboardingView.hpp"
#include "Features/Onboarding/SideChoice.hpp"
#include "GalleryModel.hpp"
#include "Support/Catalogue/SampleData.hpp"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace tw::gallery {
namespace {

// The walkthrough after `presses` of its main button, the side card `card` (if any) chosen on the
// way, over a model with `states`, on a desktop with a tray or without one.
QWidget* walkthrough(int presses, int card, std::vector<AccountState> states,
                     std::optional<std::string> actionError = std::nullopt, bool tray = true) {
    AppModel::Preview preview;
    preview.states = std::move(states);
    preview.actionError = std::move(actionError);
    AppModel* model = previewModel(std::move(preview));
    model->setHasTray(tray);
    auto* view = new OnboardingView(*model, [] {});
    // The model goes with the view.
    model->setParent(view);
    auto* main = view->findChild<QPushButton*>(QStringLiteral("onboardingMain"));
    for (int press = 0; press < presses; ++press) {
        main->click();
        // Now on the side page: choose before going on.
        if (press == 0 && card >= 0) {
            const QList<SideChoice*> cards = view->findChildren<SideChoice*>();
            if (card < cards.size()) {
                cards[card]->click();
            }
        }
    }
    return view;
}

// The add form on the side card `card` with `provider` picked and its inputs typed (an empty text
// leaves its input empty); `reveal` scrolls the form to the first reason it gives.
struct TypedForm {
    int card;
    const char* provider;
    const char* first;
    const char* second = "";
    const char* store = "";
    bool reveal = true;
};

QWidget* typedWalkthrough(const TypedForm& typed) {
    QWidget* view = walkthrough(2, typed.card, {});
    if (auto* form = view->findChild<AddAccountInline*>()) {
        form->providerPicker()->setCurrentIndex(form->providerPicker()->findData(QString::fromUtf8(typed.provider)));
        if (CredentialBlock* block = form->credentialBlock()) {
            block->input(false)->setText(QString::fromUtf8(typed.first));
            if (*typed.second != '\0') {
                block->input(true)->setText(QString::fromUtf8(typed.second));
            }
            if (*typed.store != '\0') {
                static_cast<QLineEdit*>(block->settingInput("store"))->setText(QString::fromUtf8(typed.store));
            }
        }
        if (typed.reveal) {
            form->revealFirstReason();
        }
    }
    return view;
}

// A shop address far longer than a line: it wraps in its reason beside the input, and the inputs
// stay inside the page.
void onboardingShapeScenes(SceneList& list) {
    list.add(
        "OnboardingView", "addAccountLongShop",
        [] {
            static const std::string shop = std::string(300, 'a') + ".example";
            return typedWalkthrough({0, "shopify", "shpat_0f3e9a2b7c1d", shop.c_str()});
        },
        520);
}

} // namespace

void addOnboardingScenes(SceneList& list) {
    constexpr int width = 520;
    list.add(
        "OnboardingView", "welcome", [] { return walkthrough(0, -1, {}); }, width);
    list.add(
        "OnboardingView", "chooseSide", [] { return walkthrough(1, 1, {}); }, width);
    // Money coming in was chosen, so the form offers only revenue providers.
    list.add(
        "OnboardingView", "addAccount", [] { return walkthrough(2, 0, {}); }, width);
    // The longest form: a key pair with its link, and a failure from an earlier try.
    list.add(
        "OnboardingView", "addAccountError",
        [] {
            QWidget* view = walkthrough(2, 1, {}, "The keyring is locked. Unlock it and try again.");
            if (auto* form = view->findChild<AddAccountInline*>()) {
                form->providerPicker()->setCurrentIndex(form->providerPicker()->findData(QStringLiteral("twilio")));
                form->labelField()->setText(QStringLiteral("Acme support line"));
            }
            return view;
        },
        width);
    // A store: labelled key inputs, its address beside them and "Advanced" closed, as in the add sheet.
    list.add(
        "OnboardingView", "addAccountStore",
        [] {
            return typedWalkthrough(
                {0, "woocommerce", "ck_5f0c2a7d91e84b3c", "cs_81d9b0e3a6f24c57", "shop.acme-retail.com", false});
        },
        width);
    // The store's keys typed and its address not: the help and the reason under the address.
    list.add(
        "OnboardingView", "addAccountStoreNeeded",
        [] {
            return typedWalkthrough({0, "woocommerce", "ck_5f0c2a7d91e84b3c", "cs_81d9b0e3a6f24c57"});
        },
        width);
    list.add(
        "OnboardingView", "addAccountShopNotMyshopify",
        [] {
            return typedWalkthrough({0, "shopify", "shpat_0f3e9a2b7c1d", "my-shop"});
        },
        width);
    list.add(
        "OnboardingView", "addAccountPairHalfMissing",
        [] {
            return typedWalkthrough({1, "datadog", "4f1c9b2e7a0d4e6f8b3c5d7e9f1a2b3c"});
        },
        width);
    // No side chosen: the form opens on a provider that reads.
    list.add(
        "OnboardingView", "addAccountNoSide", [] { return walkthrough(2, -1, {}); }, width);
    // A provider listed by name only, picked from the marked end of the list.
    list.add(
        "OnboardingView", "addAccountListedOnly",
        [] {
            QWidget* view = walkthrough(2, 1, {});
            if (auto* form = view->findChild<AddAccountInline*>()) {
                form->providerPicker()->setCurrentIndex(form->providerPicker()->findData(QStringLiteral("elevenlabs")));
            }
            return view;
        },
        width);
    list.add(
        "OnboardingView", "done", [] { return walkthrough(3, 0, SampleData::states(galleryNow())); }, width);
    // A desktop without a tray: the pages send the user to Tallywick's window instead.
    list.add(
        "OnboardingView", "welcomeNoTray", [] { return walkthrough(0, -1, {}, std::nullopt, false); }, width);
    list.add(
        "OnboardingView", "doneNoTray",
        [] { return walkthrough(3, 0, SampleData::states(galleryNow()), std::nullopt, false); }, width);
    list.add(
        "OnboardingView", "doneNoTrayNoAccounts", [] { return walkthrough(3, 0, {}, std::nullopt, false); }, width);
    onboardingShapeScenes(list);
}

} // namespace tw::gallery
