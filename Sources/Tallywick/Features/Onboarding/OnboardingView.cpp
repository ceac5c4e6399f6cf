// The walkthrough's window content: the page area over a faint divider and the footer (progress
// dots, "Back", the page's main button). Which page shows, its texts and the buttons come from the
// page table; this view keeps the step and the chosen side, builds each page afresh when the step
// changes (so the add form forgets what was typed), and keeps the last page's wording in step with
// the model's accounts.
#include "Features/Onboarding/OnboardingView.hpp"

#include "AppKit/AccessibilitySettings.hpp"
#include "DesignSystem/Divider.hpp"
#include "DesignSystem/GlassSurface.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/Onboarding/AddAccountInline.hpp"
#include "Features/Onboarding/FeatureLine.hpp"
#include "Features/Onboarding/OnboardingButton.hpp"
#include "Features/Onboarding/OnboardingColors.hpp"
#include "Features/Onboarding/OnboardingPages.hpp"
#include "Features/Onboarding/PageStage.hpp"
#include "Features/Onboarding/ProgressDots.hpp"
#include "Features/Onboarding/SampleTile.hpp"
#include "Features/Onboarding/SideChoice.hpp"
#include "Features/Onboarding/SymbolMark.hpp"
#include "Model/AppModel.hpp"
#include "Model/WidgetGallery.hpp"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <optional>
#include <utility>
#include <vector>

namespace tw {

using Page = OnboardingPages::Page;

namespace {

// Builds the walkthrough's fixed-size content and moves it from step to step. The constructor
// makes the stage and footer once, presents step 0 and fills in the footer. After that each move,
// from Back, the main button or the account form, goes through goTo(), which stores the step,
// builds a new page, hands it to the stage and refreshes the footer. Parts holds the shared state:
// the step, the chosen side that the account form receives, and pointers into pages so that later
// events can update them in place.
constexpr int windowWidth = 520;
constexpr int windowHeight = 460;

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

QFont headingFont() {
    QFont font = Tokens::Typography::body();
    font.setPixelSize(22);
    font.setWeight(QFont::DemiBold);
    return font;
}

// A page: a leading-aligned column under the top and side margins, content at the top.
QWidget* pageFrame(Page page, const char* name, QVBoxLayout*& column) {
    auto* frame = new QWidget;
    frame->setObjectName(QString::fromLatin1(name));
    column = new QVBoxLayout(frame);
    column->setContentsMargins(static_cast<int>(Tokens::Space::section), static_cast<int>(Tokens::Space::xLarge),
                               static_cast<int>(Tokens::Space::section), 0);
    column->setSpacing(static_cast<int>(OnboardingPages::pageSpacing(page)));
    return frame;
}

// The title and the sentence under it; both labels are handed back for pages that reword them.
QVBoxLayout* headingGroup(const OnboardingPages::Heading& heading, detail::TokenLabel** title = nullptr,
                          detail::TokenLabel** subtitle = nullptr) {
    // The group and its labels have no parent yet. They get the page as parent when the caller
    // adds the group to the page's column, so a group that is not added would leak.
    auto* group = new QVBoxLayout;
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(static_cast<int>(Tokens::Space::small));
    auto* titleLabel = new detail::TokenLabel(qt(heading.title), headingFont(), Tokens::Colors::primary);
    titleLabel->setObjectName(QStringLiteral("pageTitle"));
    titleLabel->setWordWrap(true);
    auto* subtitleLabel =
        new detail::TokenLabel(qt(heading.subtitle), Tokens::Typography::body(), Tokens::Colors::secondaryText);
    subtitleLabel->setObjectName(QStringLiteral("pageSubtitle"));
    subtitleLabel->setWordWrap(true);
    group->addWidget(titleLabel);
    group->addWidget(subtitleLabel);
    if (title != nullptr) {
        *title = titleLabel;
    }
    if (subtitle != nullptr) {
        *subtitle = subtitleLabel;
    }
    return group;
}

} // namespace

// What the view keeps between events. The stage, dots and two buttons are made once during
// construction, so plain pointers do. Widgets that belong to one page are held in QPointers, which
// turn null when that page is deleted, so code that runs later can test them first.
struct OnboardingView::Parts {
    int step = 0;
    // Empty until a card is chosen. It outlives the side page, so going back shows the earlier
    // choice again.
    std::optional<LedgerSide> side;
    PageStage* stage = nullptr;
    ProgressDots* dots = nullptr;
    OnboardingButton* back = nullptr;
    OnboardingButton* main = nullptr;
    // The side page's cards while it is shown.
    std::vector<std::pair<QPointer<SideChoice>, LedgerSide>> cards;
    // The last page's reworded parts while it is shown.
    QPointer<SymbolMark> doneMark;
    QPointer<detail::TokenLabel> doneTitle;
    QPointer<detail::TokenLabel> doneSubtitle;
};

// The order matters: the stage and footer must exist before present() and showFooter() use them.
// Pages read the model whenever they are built, so the model has to outlive the view.
OnboardingView::OnboardingView(AppModel& model, std::function<void()> onFinish, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , onFinish_(std::move(onFinish))
    , openWidgetGallery_([] { WidgetGallery::open(); })
    , parts_(std::make_unique<Parts>()) {
    setFixedSize(windowWidth, windowHeight);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    parts_->stage = new PageStage;
    parts_->stage->setObjectName(QStringLiteral("onboardingStage"));
    column->addWidget(parts_->stage, 1);
    auto* divider = new detail::Divider(Qt::Horizontal);
    auto* faint = new QGraphicsOpacityEffect(divider);
    faint->setOpacity(0.5);
    divider->setGraphicsEffect(faint);
    column->addWidget(divider);
    column->addWidget(buildFooter());

    auto* surface = new GlassSurface(VisualEffectMaterial::underWindowBackground, 0, content);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(surface);

    // Return presses the page's main button when the page gives it that role, wherever the focus is.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Qt reports the main Return key and the keypad's Enter as different keys, so each needs
        // its own shortcut.
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { pressReturn(); });
    }
    connect(&model_, &AppModel::statesChanged, this, [this] { showDoneWording(); });

    parts_->stage->present(buildPage(parts_->step), std::nullopt);
    showFooter();
}

OnboardingView::~OnboardingView() = default;

// The button reads the stored function at click time, so a replacement also reaches a page that is
// already built. An empty function leaves the click without effect.
void OnboardingView::setOpenWidgetGallery(std::function<void()> open) {
    openWidgetGallery_ = std::move(open);
}

QVBoxLayout* OnboardingView::featureLines(Page page) {
    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(static_cast<int>(Tokens::Space::medium));
    for (const OnboardingPages::FeatureLine& line : OnboardingPages::featureLines(page)) {
        auto* widget = new FeatureLine(line.symbol, OnboardingColors::role(line.tint), line.title, line.detail);
        if (line.action == OnboardingPages::FeatureLine::Action::openWidgetGallery) {
            QPushButton* button = widget->addButton(line.buttonTitle, [this] {
                if (openWidgetGallery_) {
                    openWidgetGallery_();
                }
            });
            button->setObjectName(QStringLiteral("openWidgetGallery"));
        }
        lines->addWidget(widget);
    }
    return lines;
}

// Makes the footer's widgets once. The main button starts without a title and Back without regard
// to the step; showFooter() settles both, so it has to run after this.
QWidget* OnboardingView::buildFooter() {
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(static_cast<int>(Tokens::Space::xLarge), static_cast<int>(Tokens::Space::medium),
                            static_cast<int>(Tokens::Space::xLarge), static_cast<int>(Tokens::Space::medium));
    row->setSpacing(static_cast<int>(Tokens::Space::small));
    parts_->dots = new ProgressDots(parts_->step);
    parts_->dots->setObjectName(QStringLiteral("onboardingDots"));
    row->addWidget(parts_->dots, 0, Qt::AlignVCenter);
    row->addStretch(1);
    parts_->back = new OnboardingButton(QStringLiteral("Back"), false);
    parts_->back->setObjectName(QStringLiteral("onboardingBack"));
    connect(parts_->back, &QPushButton::clicked, this, [this] {
        if (OnboardingPages::showsBack(parts_->step)) {
            goTo(parts_->step - 1);
        }
    });
    row->addWidget(parts_->back);
    parts_->main = new OnboardingButton(QString(), true);
    parts_->main->setObjectName(QStringLiteral("onboardingMain"));
    connect(parts_->main, &QPushButton::clicked, this, [this] { pressMain(); });
    row->addWidget(parts_->main);
    return footer;
}

// The cards of an earlier side page are forgotten before anything is built, so going back to step
// 1 leaves three entries in the list, not six. A step outside 0 to 2 ends at the last page.
QWidget* OnboardingView::buildPage(int step) {
    parts_->cards.clear();
    switch (OnboardingPages::page(step)) {
    case Page::welcome:
        return welcomePage();
    case Page::chooseSide:
        return chooseSidePage();
    case Page::addAccount:
        return addAccountPage();
    case Page::done:
        break;
    }
    return donePage();
}

QWidget* OnboardingView::welcomePage() {
    QVBoxLayout* column = nullptr;
    QWidget* page = pageFrame(Page::welcome, "page-welcome", column);
    column->addLayout(headingGroup(OnboardingPages::heading(Page::welcome, false, model_.hasTray())));
    auto* tiles = new QHBoxLayout;
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(static_cast<int>(Tokens::Space::small));
    for (const OnboardingPages::SampleTile& tile : OnboardingPages::sampleTiles()) {
        tiles->addWidget(new SampleTile(tile.title, tile.value, OnboardingColors::role(tile.tint)));
    }
    column->addLayout(tiles);
    column->addLayout(featureLines(Page::welcome));
    column->addStretch(1);
    return page;
}

QWidget* OnboardingView::chooseSidePage() {
    QVBoxLayout* column = nullptr;
    QWidget* page = pageFrame(Page::chooseSide, "page-chooseSide", column);
    column->addLayout(headingGroup(OnboardingPages::heading(Page::chooseSide, false, model_.hasTray())));
    auto* cards = new QVBoxLayout;
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(static_cast<int>(Tokens::Space::small));
    for (const OnboardingPages::SideCard& card : OnboardingPages::sideCards()) {
        // Copied out because the card belongs to a temporary list that is gone when the click
        // comes.
        const LedgerSide side = card.side;
        // While no side is chosen, the empty optional equals none of the sides, so every card
        // starts off.
        auto* choice = new SideChoice(card.symbol, OnboardingColors::role(card.tint), card.title, card.detail,
                                      parts_->side == side, [this, side] {
                                          // At once and without a motion; the page stays.
                                          parts_->side = side;
                                          // Each card is set, not just the clicked one, so the
                                          // choice stays single: picking cost after revenue turns
                                          // the first off, the second on and the third off.
                                          for (auto& [shown, its] : parts_->cards) {
                                              if (shown) {
                                                  shown->setOn(parts_->side == its);
                                              }
                                          }
                                      });
        parts_->cards.emplace_back(choice, side);
        cards->addWidget(choice);
    }
    column->addLayout(cards);
    column->addStretch(1);
    return page;
}

// The side is passed on as an optional, since Continue works without a card being chosen. The
// callback given to the form leads to the last page; it holds the view through a QPointer and does
// nothing once the view is gone.
QWidget* OnboardingView::addAccountPage() {
    QVBoxLayout* column = nullptr;
    QWidget* page = pageFrame(Page::addAccount, "page-addAccount", column);
    column->addLayout(headingGroup(OnboardingPages::heading(Page::addAccount, false, model_.hasTray())));
    // The form takes the rest of the page and scrolls within it when a provider asks for more.
    column->addWidget(new AddAccountInline(model_, parts_->side,
                                           [view = QPointer<OnboardingView>(this)] {
                                               if (view) {
                                                   view->goTo(3);
                                               }
                                           }),
                      1);
    return page;
}

// Builds the last page with the wording that fits now and stores its mark, title and subtitle, so
// that showDoneWording() can change them while the page stays up.
QWidget* OnboardingView::donePage() {
    QVBoxLayout* column = nullptr;
    QWidget* page = pageFrame(Page::done, "page-done", column);
    const bool hasAccounts = !model_.states().empty();
    const OnboardingPages::Mark mark = OnboardingPages::doneMark(hasAccounts, model_.hasTray());
    parts_->doneMark = new SymbolMark(mark.symbol, 36, OnboardingColors::role(mark.tint));
    column->addWidget(parts_->doneMark, 0, Qt::AlignLeft);
    detail::TokenLabel* title = nullptr;
    detail::TokenLabel* subtitle = nullptr;
    column->addLayout(
        headingGroup(OnboardingPages::heading(Page::done, hasAccounts, model_.hasTray()), &title, &subtitle));
    parts_->doneTitle = title;
    parts_->doneSubtitle = subtitle;
    column->addLayout(featureLines(Page::done));
    column->addStretch(1);
    return page;
}

// The step is stored first because showFooter() reads it from there. The motion preference is
// asked at each change, so switching it takes effect with the next page.
void OnboardingView::goTo(int step) {
    parts_->step = step;
    parts_->stage->present(buildPage(step), OnboardingPages::pageMotion(AccessibilitySettings::reduceMotion()));
    showFooter();
}

// Looks the button up from the current step, so its effect comes from the same table row as its
// title. On step 0 it moves to 1; on the last page it calls onFinish_, if set, and leaves the step
// as it is.
void OnboardingView::pressMain() {
    const OnboardingPages::MainButton button = OnboardingPages::mainButton(parts_->step);
    if (button.action == OnboardingPages::MainButton::Action::finish) {
        if (onFinish_) {
            onFinish_();
        }
        return;
    }
    goTo(button.target);
}

// On the account step the button is not the default, so Return does nothing here. Otherwise
// click() sends it through the same signal as a mouse click, and so to pressMain().
void OnboardingView::pressReturn() {
    if (OnboardingPages::mainButton(parts_->step).isDefault && parts_->main->isEnabled()) {
        parts_->main->click();
    }
}

// Brings the footer in line with the stored step, so it has to run after each step change. Step 2
// gives the third dot, a visible Back and a quiet "Skip for now".
void OnboardingView::showFooter() {
    const OnboardingPages::MainButton button = OnboardingPages::mainButton(parts_->step);
    parts_->dots->setStep(parts_->step);
    parts_->back->setVisible(OnboardingPages::showsBack(parts_->step));
    parts_->main->setText(qt(button.title));
    parts_->main->setProminent(button.prominent);
}

// Runs at each change of the model's states, whichever page is up. The pointers are null before
// the last page is first built and after it is deleted, and the call then ends early. When a first
// account arrives, the title goes from "Ready when you are" to "You are set up" and the mark
// becomes the tick, without a rebuild.
void OnboardingView::showDoneWording() {
    if (!parts_->doneTitle || !parts_->doneSubtitle || !parts_->doneMark) {
        return;
    }
    const bool hasAccounts = !model_.states().empty();
    const OnboardingPages::Heading heading = OnboardingPages::heading(Page::done, hasAccounts, model_.hasTray());
    const OnboardingPages::Mark mark = OnboardingPages::doneMark(hasAccounts, model_.hasTray());
    parts_->doneTitle->setText(qt(heading.title));
    parts_->doneSubtitle->setText(qt(heading.subtitle));
    parts_->doneMark->setSymbol(mark.symbol, OnboardingColors::role(mark.tint));
}

} // namespace tw
