// The walkthrough's page tables and footer rules.
#include "Features/Onboarding/OnboardingPages.hpp"

#include "Foundation/NumberText.hpp"

#include <algorithm>

namespace tw {

namespace {

// Answers, for a step number and a few facts about the user's setup, what the walkthrough shows.
// Steps are plain integers from 0 to 3: page() maps them to a page and mainButton() goes through
// it, while showsBack() and dots() work on the number itself. The functions keep no state, so the
// caller holds the step and asks again after a change. The forward targets are literal step
// numbers that have to agree with page().
constexpr int lastStep = OnboardingPages::steps - 1;

} // namespace

OnboardingPages::Page OnboardingPages::page(int step) {
    switch (step) {
    case 0:
        return Page::welcome;
    case 1:
        return Page::chooseSide;
    case 2:
        return Page::addAccount;
    default:
        return Page::done;
    }
}

// True for steps 1 and 2. The last page is left out, so once step 3 is reached there is no way
// back from it.
bool OnboardingPages::showsBack(int step) {
    return step >= 1 && step < lastStep;
}

// Choosing by page makes any step outside 0 to 2 yield the finishing button, so the forward chain
// runs 0, 1, 2, 3 and ends there.
OnboardingPages::MainButton OnboardingPages::mainButton(int step) {
    using Action = MainButton::Action;
    switch (page(step)) {
    case Page::welcome:
        return {"Get started", true, true, Action::goForward, 1};
    case Page::chooseSide:
        return {"Continue", true, true, Action::goForward, 2};
    case Page::addAccount:
        // Leaving the form without an account is the quiet choice: Return belongs to the form.
        return {"Skip for now", false, false, Action::goForward, 3};
    case Page::done:
        break;
    }
    // A finishing button moves nowhere; its target repeats the step passed in, and the view does
    // not read it.
    return {"Open Tallywick", true, true, Action::finish, step};
}

// Step 1 gives the widths 6, 18, 6, 6. A step outside 0 to 3 still gives four dots, none of them
// current.
std::vector<OnboardingPages::Dot> OnboardingPages::dots(int step) {
    std::vector<Dot> row;
    for (int index = 0; index < steps; ++index) {
        row.push_back(index == step ? Dot{18, true} : Dot{6, false});
    }
    return row;
}

// Steps count from 0 and the label from 1. The step is widened to 64 bits before the addition, so
// the largest int cannot overflow.
std::string OnboardingPages::progressLabel(int step) {
    return "Step " + NumberText::integer(static_cast<int64_t>(step) + 1) + " of " + NumberText::integer(steps);
}

double OnboardingPages::pageSpacing(Page page) {
    return page == Page::addAccount ? 12 : 16;
}

// hasAccounts matters to the last page alone, so callers building another page may pass either
// value.
OnboardingPages::Heading OnboardingPages::heading(Page page, bool hasAccounts, bool hasTray) {
    switch (page) {
    case Page::welcome:
        return {hasTray ? "Both sides of your ledger, in the tray" : "Both sides of your ledger, in Tallywick's window",
                "What your accounts cost, and the revenue that pays for them, side by side."};
    case Page::chooseSide:
        return {"Where do you want to start?", "Pick one for now. The other side is a click away in Settings."};
    case Page::addAccount:
        return {"Connect your first account",
                "Name it after the client or product it belongs to, so tags and totals read well."};
    case Page::done:
        break;
    }
    // Without a tray the popover's content is a window whose footer holds the Settings button.
    if (hasAccounts) {
        return {"You are set up",
                hasTray ? "Your accounts are in the tray. Click one for its numbers, right click for Settings."
                        : "Your accounts are in Tallywick's window. Click one for its numbers, or its Settings "
                          "button to change them."};
    }
    return {"Ready when you are",
            hasTray ? "Open Settings from the tray icon whenever you want to add an account."
                    : "Use the Settings button in Tallywick's window whenever you want to add an account."};
}

std::vector<OnboardingPages::SampleTile> OnboardingPages::sampleTiles() {
    return {
        {"Money in", "$9,240", OnboardingTint::success},
        {"Money out", "$318", OnboardingTint::primary},
    };
}

// Entries that stop after the detail keep the defaults, no action and an empty button title, so
// the view gives them no button.
std::vector<OnboardingPages::FeatureLine> OnboardingPages::featureLines(Page page) {
    switch (page) {
    case Page::welcome:
        return {
            {"arrow.down.left.circle.fill", OnboardingTint::success, "Revenue",
             "Stripe, Shopify, RevenueCat, Polar, Paddle, Dodo and more"},
            {"arrow.up.right.circle.fill", OnboardingTint::orange, "Spend and balances",
             "Models, image and video, voice, scraping, infrastructure, messaging"},
            {"lock.shield.fill", OnboardingTint::accent, "Private by design",
             "Keys stay in your keyring. No Tallywick server, no telemetry."},
        };
    case Page::done:
        return {
            {"rectangle.3.group", OnboardingTint::accent, "Put it on your desktop",
             "Open Tallywick Widgets from your applications menu to place them.",
             FeatureLine::Action::openWidgetGallery, "Open Tallywick Widgets"},
            {"tag", OnboardingTint::purple, "Group by client",
             "Tag accounts to see one client's revenue and costs on their own."},
        };
    case Page::chooseSide:
    case Page::addAccount:
        break;
    }
    return {};
}

std::vector<OnboardingPages::SideCard> OnboardingPages::sideCards() {
    // Domains have no card: a registrar is rarely the account someone starts with.
    return {
        {"arrow.down.left.circle.fill", OnboardingTint::success, "Money coming in",
         "Sales, subscriptions and payouts from your storefronts and processors.", LedgerSide::revenue},
        {"arrow.up.right.circle.fill", OnboardingTint::orange, "What it costs",
         "Credit balances, quotas and spend for every service you are billed by.", LedgerSide::cost},
        {"person.2.circle.fill", OnboardingTint::blue, "Who is visiting",
         "Visitors and page views from your website and product analytics.", LedgerSide::traffic},
    };
}

OnboardingPages::Mark OnboardingPages::doneMark(bool hasAccounts, bool hasTray) {
    if (hasAccounts) {
        return Mark{"checkmark.circle.fill", OnboardingTint::success};
    }
    return Mark{hasTray ? "menubar.arrow.up.rectangle" : "macwindow.badge.plus", OnboardingTint::accent};
}

std::optional<Animation> OnboardingPages::pageMotion(bool reduceMotion) {
    if (reduceMotion) {
        return std::nullopt;
    }
    return Animation::spring(0.28, 0.85, 0);
}

OnboardingPages::Transition OnboardingPages::transition(double progress, double width, bool rightToLeft) {
    // The spring may pass its target a little; positions follow it, opacities stay within 0 to 1.
    const double fade = std::clamp(progress, 0.0, 1.0);
    const double direction = rightToLeft ? -1.0 : 1.0;
    // At progress 0.25 and width 520, left to right, the arriving page stands at 390 and the
    // leaving one at -130, with opacities 0.25 and 0.75; right to left the positions become -390
    // and 130. The pages stay one width apart even past the target: at 1.05 they stand at -26 and
    // -546, with opacities 1 and 0.
    return Transition{
        direction * width * (1 - progress),
        -direction * width * progress,
        fade,
        1 - fade,
    };
}

} // namespace tw
