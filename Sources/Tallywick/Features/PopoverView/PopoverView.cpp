// The popover shell: its fixed rows bound to the model, the navigation, the footer clock and the
// content's height report.
#include "Features/PopoverView/PopoverView.hpp"

#include "AppKit/AccessibilitySettings.hpp"
#include "DesignSystem/Animator.hpp"
#include "DesignSystem/Divider.hpp"
#include "DesignSystem/ElidedLabel.hpp"
#include "DesignSystem/EmptyStateView.hpp"
#include "DesignSystem/GlassSurface.hpp"
#include "DesignSystem/Menu/Menu.hpp"
#include "DesignSystem/SlimScrollBars.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/PopoverView/CountBadge.hpp"
#include "Features/PopoverView/PopoverContent.hpp"
#include "Features/PopoverView/PopoverShellRules.hpp"
#include "Features/PopoverView/Spinner.hpp"
#include "Features/PopoverView/SymbolButton.hpp"
#include "Features/PopoverView/TagFilterBar.hpp"
#include "Features/PopoverView/TextButton.hpp"
#include "Features/PopoverView/UpdateBanner.hpp"
#include "Model/AppModel.hpp"
#include "Support/Popover/RefreshPass.hpp"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tw {
namespace {

// Builds the popover's rows once and afterwards only rebinds them, apart from the empty state,
// which is made and dropped as needed. Model changes and clicks alike end in `refresh`, which asks
// `PopoverShellRules` what to show and updates header, banner, tag bar, body and footer in that
// order. The selection, the tab and the domain flag are the shared navigation state, and they must
// be set before `refresh` runs. Height travels the other way: layout changes, resizes and body
// updates lead to `reportHeight`, which measures the padded content and tells the host when the
// result differs from the last one.
QWidget* divider(double opacity) {
    auto* line = new detail::Divider(Qt::Horizontal);
    auto* effect = new QGraphicsOpacityEffect(line);
    effect->setOpacity(opacity);
    line->setGraphicsEffect(effect);
    return line;
}

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// The content's padding on every side inside the scroll view.
constexpr int contentPadding = 12;

} // namespace

// The rows must all exist before the closing `refresh`, which writes to them without null checks.
// Model signals are connected just ahead of it, once there is something to update.
PopoverView::PopoverView(AppModel& model, std::optional<UUID> initialSelection, Callbacks callbacks, StartValues start,
                         QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , callbacks_(std::move(callbacks)) {
    const auto navigation = PopoverShellRules::initial(std::move(initialSelection), start);
    selection_ = navigation.selection;
    tab_ = navigation.tab;
    showsDomains_ = navigation.showsDomains;

    auto* frame = new QWidget;
    auto* rows = new QVBoxLayout(frame);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(buildHeader());
    rows->addWidget(divider(0.5));
    banner_ = new UpdateBanner;
    bannerDivider_ = divider(0.4);
    rows->addWidget(banner_);
    rows->addWidget(bannerDivider_);
    tagBar_ = new TagFilterBar(model_);
    tagBar_->setObjectName(QStringLiteral("tagBar"));
    tagDivider_ = divider(0.4);
    rows->addWidget(tagBar_);
    rows->addWidget(tagDivider_);

    // The content holds no navigation of its own here: its clicks come back through these
    // functions, so the shell's state changes in one place. The host's callbacks are tested first
    // because calling an empty `std::function` throws.
    content_ = new PopoverContent(model_, PopoverContent::Navigation{
                                              [this](const UUID& id) { navigate(id); },
                                              [this] { openDomains(); },
                                              [this](AccountTab tab) { selectTab(tab); },
                                              [this] {
                                                  if (callbacks_.onOpenSettings) {
                                                      callbacks_.onOpenSettings();
                                                  }
                                              },
                                              [this] {
                                                  if (callbacks_.onOpenWrapped) {
                                                      callbacks_.onOpenWrapped();
                                                  }
                                              },
                                          });
    content_->setObjectName(QStringLiteral("content"));
    padded_ = new QWidget;
    auto* padding = new QVBoxLayout(padded_);
    padding->setContentsMargins(contentPadding, contentPadding, contentPadding, contentPadding);
    // The one rule for every branch: the content keeps its natural height at the top, and whatever
    // height the popover has beyond it stays below, never spread between the rows.
    padding->addWidget(content_, 0, Qt::AlignTop);
    // A layout request can reach either the padding or the content inside it, so both are watched
    // for a changed natural height.
    padded_->installEventFilter(this);
    content_->installEventFilter(this);
    scroll_ = new QScrollArea;
    scroll_->setWidget(padded_);
    // The padded widget is stretched to fill the viewport, so its actual height says nothing about
    // the content; `reportHeight` therefore asks the layout.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    // Has to follow `setWidget`, which turns background filling on for the widget it is given; set
    // earlier, the glass surface would be covered.
    padded_->setAutoFillBackground(false);
    detail::SlimScrollBars::apply(*scroll_);
    // The stretch gives the scroll view the height left over by the fixed rows, which keeps the
    // footer at the bottom.
    rows->addWidget(scroll_, 1);
    rows->addWidget(divider(0.5));
    rows->addWidget(buildFooter());

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* surface = new GlassSurface(VisualEffectMaterial::popover, 0, frame);
    // The popover is a window of its own that the desktop draws no border around.
    surface->setWindowEdge(true);
    surface->setObjectName(QStringLiteral("popoverSurface"));
    root->addWidget(surface);

    navigationMotion_ = new detail::Animator(this);
    navigationMotion_->setObjectName(QStringLiteral("navigationMotion"));

    // A model change rebinds the whole shell, while a new refresh time touches the footer line
    // alone.
    connect(&model_, &AppModel::changed, this, &PopoverView::refresh);
    connect(&model_, &AppModel::lastRefreshAtChanged, this, &PopoverView::tickFooter);
    refresh();
}

PopoverView::~PopoverView() = default;

QWidget* PopoverView::buildHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);
    back_ = new detail::SymbolButton("chevron.left", 11, QStringLiteral("Back to the overview"));
    back_->setObjectName(QStringLiteral("back"));
    // Navigating to no account also closes the domain board, so one press leads to the overview
    // even when the board was opened over an account.
    connect(back_, &QAbstractButton::clicked, this, [this] { navigate(std::nullopt); });
    // One line, cut short at the end, so a long account name never widens the popover.
    auto* titleLabel = new detail::ElidedLabel(QString(), Tokens::Typography::title(), Tokens::Colors::primary);
    titleLabel->setToolTipWhenCut(true);
    title_ = titleLabel;
    title_->setObjectName(QStringLiteral("title"));
    badge_ = new detail::CountBadge;
    badge_->setObjectName(QStringLiteral("countBadge"));
    spinner_ = new detail::Spinner;
    spinner_->setObjectName(QStringLiteral("spinner"));
    refreshButton_ = new detail::SymbolButton("arrow.clockwise", 11, QStringLiteral("Refresh every account now"));
    refreshButton_->setObjectName(QStringLiteral("refresh"));
    connect(refreshButton_, &QAbstractButton::clicked, this, [this] { model_.refresh(true); });
    row->addWidget(back_);
    row->addWidget(title_, 1);
    row->addWidget(badge_);
    row->addStretch(0);
    row->addWidget(spinner_);
    row->addWidget(refreshButton_);
    return header;
}

// The first menu given stays: later calls return early, and null leaves the footer without a
// button so that a later call can still add one.
void PopoverView::setMenu(QMenu* menu) {
    if (menuButton_ || menu == nullptr) {
        return;
    }
    menuButton_ = new detail::SymbolButton("ellipsis.circle", 11, QStringLiteral("More commands"));
    menuButton_->setObjectName(QStringLiteral("menu"));
    // The given menu's actions, shown in the design system's menu; they stay the caller's.
    auto* shown = new Menu(menuButton_);
    shown->setObjectName(QStringLiteral("commandMenu"));
    // Takes the list of actions as it stands now; an action added to `menu` afterwards does not
    // join it.
    shown->addActions(menu->actions());
    connect(menuButton_, &QAbstractButton::clicked, this, [this, shown] {
        // Opens upward from the footer, its left edge on the button's.
        const QPoint corner = menuButton_->mapToGlobal(QPoint(0, 0));
        // With the button's top at 700 and a menu 200 high, the menu opens at 500 and ends where
        // the button begins.
        shown->popup(QPoint(corner.x(), corner.y() - shown->sizeHint().height()));
    });
    // After the "Updated" line, before "Settings".
    footerRow_->insertWidget(1, menuButton_);
}

QAbstractButton* PopoverView::menuButton() const {
    return menuButton_;
}

// Keeps the row in `footerRow_` so `setMenu` can insert its button later. The clock is only set up
// here; `showEvent` and `hideEvent` start and stop it.
QWidget* PopoverView::buildFooter() {
    auto* footer = new QWidget;
    auto* row = footerRow_ = new QHBoxLayout(footer);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    auto* updatedLabel =
        new detail::ElidedLabel(QString(), Tokens::Typography::caption(), Tokens::Colors::tertiaryText);
    updatedLabel->setToolTipWhenCut(true);
    updated_ = updatedLabel;
    updated_->setObjectName(QStringLiteral("updated"));
    row->addWidget(updated_, 1);
    auto* settings = new detail::TextButton(QStringLiteral("Settings"));
    settings->setObjectName(QStringLiteral("settings"));
    connect(settings, &QPushButton::clicked, this, [this] {
        if (callbacks_.onOpenSettings) {
            callbacks_.onOpenSettings();
        }
    });
    auto* quit = new detail::TextButton(QStringLiteral("Quit"));
    quit->setObjectName(QStringLiteral("quit"));
    connect(quit, &QPushButton::clicked, this, [this] {
        if (callbacks_.onQuit) {
            callbacks_.onQuit();
        }
    });
    row->addWidget(settings);
    row->addWidget(quit);
    // Relative times go stale on their own; the line is redrawn every 30 s while the popover shows.
    footerClock_ = new QTimer(this);
    footerClock_->setObjectName(QStringLiteral("footerClock"));
    footerClock_->setInterval(PopoverShellRules::footerTickMilliseconds);
    connect(footerClock_, &QTimer::timeout, this, &PopoverView::tickFooter);
    return footer;
}

// Replaces all three navigation values together, so no tab or board is carried over from the
// account left behind. `refresh` comes before the fade because it decides whether the scroll view
// is visible, which `animateNavigation` tests.
void PopoverView::navigate(std::optional<UUID> to) {
    const auto navigation = PopoverShellRules::navigated(std::move(to));
    selection_ = navigation.selection;
    tab_ = navigation.tab;
    showsDomains_ = navigation.showsDomains;
    refresh();
    animateNavigation();
}

void PopoverView::openDomains() {
    // Only the flag is taken from the result; the selection and tab remain in the members
    // underneath the board.
    showsDomains_ =
        PopoverShellRules::showingDomains(PopoverShellRules::Navigation{selection_, tab_, showsDomains_}).showsDomains;
    refresh();
    animateNavigation();
}

// Fades the scroll view in from transparent. Nothing runs when motion is reduced or while an empty
// state has taken the scroll view's place.
void PopoverView::animateNavigation() {
    const auto animation =
        Tokens::Motion::respecting(AccessibilitySettings::reduceMotion(), Tokens::Motion::navigate());
    if (!animation || scroll_->isHidden()) {
        return;
    }
    auto* fade = new QGraphicsOpacityEffect(scroll_);
    fade->setOpacity(0);
    // The scroll view owns its effect and deletes the previous one here, so navigating again in
    // the middle of a fade destroys the older effect. The callback holds a `QPointer` for that
    // reason and does nothing once its effect is gone.
    scroll_->setGraphicsEffect(fade);
    navigationMotion_->run(animation, [this, fade = QPointer<QGraphicsOpacityEffect>(fade)](double progress) {
        if (fade == nullptr) {
            return;
        }
        // Progress outside the range is held to it: 1.2 would be drawn as 1.0.
        fade->setOpacity(std::clamp(progress, 0.0, 1.0));
        if (progress >= 1) {
            // Drawn without the effect again once the content stands.
            scroll_->setGraphicsEffect(nullptr);
        }
    });
}

// Switching tabs stays within the same view, so it rebinds without a fade.
void PopoverView::selectTab(AccountTab tab) {
    tab_ = tab;
    refresh();
}

// The tag bar's visibility is settled before `refreshBody`, since the height report sent from
// there says whether the bar shows. The count covers the accounts left by the tag filter and is
// shared by the header and the body.
void PopoverView::refresh() {
    const long long count = static_cast<long long>(model_.filtered(model_.menuBarStates()).size());
    refreshHeader(count);
    const bool hasUpdate = model_.availableUpdate().has_value();
    banner_->setUpdate(model_.availableUpdate());
    banner_->setVisible(hasUpdate);
    bannerDivider_->setVisible(hasUpdate);
    const bool showsTagBar = PopoverShellRules::showsTagBar(
        !model_.config().allTags().empty(), PopoverShellRules::Navigation{selection_, tab_, showsDomains_});
    tagBar_->setVisible(showsTagBar);
    tagDivider_->setVisible(showsTagBar);
    refreshBody(count);
    tickFooter();
}

void PopoverView::refreshHeader(long long count) {
    const PopoverShellRules::Navigation navigation{selection_, tab_, showsDomains_};
    // The account is looked up in the filtered list, so one that the active tag excludes is
    // treated as not open in the header.
    const auto detail = PopoverShellRules::detailState(model_.filtered(model_.menuBarStates()), selection_);
    const auto header = PopoverShellRules::header(navigation, detail, count);
    back_->setVisible(header.showsBack);
    title_->setText(qt(header.title));
    badge_->setVisible(header.badge.has_value());
    if (header.badge) {
        badge_->setCount(*header.badge);
    }
    spinner_->setVisible(model_.isRefreshing());
    // Disabled while a pass runs, so the button cannot ask for another meanwhile.
    refreshButton_->setEnabled(!model_.isRefreshing());
}

// Shows either the scroll view or an empty state, never both. With accounts to show, the old empty
// state is dropped and the content receives the navigation before it is measured; otherwise no
// height is reported.
void PopoverView::refreshBody(long long count) {
    const auto empty = PopoverShellRules::emptyState(count, model_.activeTag());
    scroll_->setVisible(!empty);
    if (!empty) {
        if (empty_ != nullptr) {
            empty_->hide();
            // Deletion waits for the event loop because this can run from within the empty state's
            // own action, for instance after it clears the tag. Hiding takes it off the screen at
            // once.
            empty_->deleteLater();
            empty_ = nullptr;
            emptyKey_.reset();
        }
        content_->setShellState(selection_, tab_, showsDomains_);
        reportHeight();
        return;
    }
    // The empty state depends only on its texts; it is rebuilt when they change.
    const std::string key = empty->title + '\n' + empty->message;
    // An unchanged key keeps the existing widget through repeated model changes; another tag
    // changes the message, and with it the key.
    if (empty_ == nullptr || emptyKey_ != key) {
        if (empty_ != nullptr) {
            empty_->hide();
            empty_->deleteLater();
        }
        // The action decides by the filter in force when it is pressed, not when it was drawn.
        empty_ = new EmptyStateView(
            empty->title, empty->message, empty->actionTitle,
            [this] {
                if (model_.activeTag()) {
                    model_.setActiveTag(std::nullopt);
                } else if (callbacks_.onOpenSettings) {
                    callbacks_.onOpenSettings();
                }
            },
            empty->symbol);
        empty_->setObjectName(QStringLiteral("emptyState"));
        // In the content's place, at its own height and at the top like every other branch.
        auto* rows = static_cast<QVBoxLayout*>(scroll_->parentWidget()->layout());
        // Goes right behind the hidden scroll view and takes the same stretch, so the divider and
        // footer below keep their place.
        rows->insertWidget(rows->indexOf(scroll_) + 1, empty_, 1, Qt::AlignTop);
        emptyKey_ = key;
    }
}

// Reads the model afresh on each call, since the filter may have changed which accounts' figures
// count. Without a text the line is cleared, so no earlier time lingers.
void PopoverView::tickFooter() {
    const std::vector<AccountState> shown = model_.filtered(model_.menuBarStates());
    const auto text =
        PopoverShellRules::footerText(RefreshPass::newestFigures(shown), model_.lastPassFailed(), Date::now());
    updated_->setText(text ? qt(*text) : QString());
}

std::string PopoverView::viewKey(const std::optional<UUID>& selection, bool showsDomains) {
    if (selection) {
        return selection->uuidString();
    }
    return showsDomains ? "domains" : "overview";
}

// Tells the host how high the padded content would like to be. Quiet while the scroll view is
// hidden, without a callback, for a height of 0 or less, and when nothing differs from the last
// report.
void PopoverView::reportHeight() {
    if (scroll_->isHidden() || !callbacks_.onContentHeight) {
        return;
    }
    // The natural height at the popover's width, never the height the scroll view happens to have.
    const int width = testAttribute(Qt::WA_Resized) ? this->width() : static_cast<int>(Tokens::Size::popoverWidth);
    QLayout* layout = padded_->layout();
    // Brings the layout up to date before measuring, so a change still waiting to be laid out is
    // included.
    layout->activate();
    // Text that wraps needs the height for this width. The margins are part of the total: content
    // 300 high is reported as 324, with 12 above and 12 below.
    const int height =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    if (height <= 0) {
        return;
    }
    // The tag bar and the view belong to the comparison, so a change in either is reported even
    // when the height stays equal.
    const Report report{static_cast<double>(height), !tagBar_->isHidden(), viewKey(selection_, showsDomains_)};
    if (lastReport_ == report) {
        return;
    }
    // Stored before the call because the host may resize the popover in response; `resizeEvent`
    // then comes back here, finds an equal report and stops instead of going round again.
    lastReport_ = report;
    callbacks_.onContentHeight(report.height, report.showsTagBar, report.view);
}

bool PopoverView::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == padded_ || watched == content_) && event->type() == QEvent::LayoutRequest) {
        // After the layout has taken in the change.
        QTimer::singleShot(0, this, &PopoverView::reportHeight);
    }
    // The event is passed on, not consumed, so the watched widgets still carry out their own
    // layout.
    return QWidget::eventFilter(watched, event);
}

// The clock rests while hidden, so the line is brought up to date at once; waiting for the first
// tick would show an old age for up to 30 seconds.
void PopoverView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    tickFooter();
    footerClock_->start();
}

void PopoverView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    footerClock_->stop();
}

// A new width can wrap the content differently, so its natural height is measured again.
void PopoverView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    reportHeight();
}

} // namespace tw
