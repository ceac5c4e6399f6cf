// Card layout and binding.
#include "Features/Settings/AccountSettingsCard.hpp"

#include "AppKit/SystemColors.hpp"
#include "DesignSystem/CapsuleLabel.hpp"
#include "DesignSystem/ElidedLabel.hpp"
#include "DesignSystem/GlassButton.hpp"
#include "DesignSystem/GlassCard.hpp"
#include "DesignSystem/Menu/Menu.hpp"
#include "DesignSystem/ProviderDot.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/PopoverView/SymbolButton.hpp"
#include "Features/Settings/StatusChip.hpp"
#include "Features/Settings/ToggleSwitch.hpp"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tw {

namespace {

// Builds the widgets of an account card once and then rebinds them whenever setInputs delivers a
// new state. Wording and status rules come from AccountSettingsCardModel; this code applies the
// results to labels, colours and visibility. The provider dot and the tag chips are replaced only
// when their data differs, while the menu is refilled on each call. Clicks travel the other way,
// through the callbacks given at construction, and an empty callback is skipped. A disabled
// account fades the whole card through one opacity effect.
constexpr int textIndent = 32;

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// One tag as a small capsule in the secondary text colour.
QWidget* tagChip(const QString& text, QWidget* parent) {
    // Built for the first chip and shared by later ones, so the font is not assembled again for
    // each tag.
    static const QFont font = [] {
        QFont chip = Tokens::Typography::caption();
        chip.setPixelSize(10);
        chip.setWeight(QFont::Medium);
        return chip;
    }();
    return new detail::CapsuleLabel(
        text, font, 7,
        [](const QPalette& palette) { return Tokens::Colors::withOpacity(Tokens::Colors::primary(palette), 0.07); },
        [](const QPalette& palette) { return Tokens::Colors::secondaryText(palette); }, parent);
}

} // namespace

AccountSettingsCard::AccountSettingsCard(Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , callbacks_(std::move(callbacks)) {
    // The height is fixed to the size hint, which changes as the tag and error rows come and go;
    // setInputs therefore ends with updateGeometry.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 10, 12, 10);
    stack->setSpacing(6);
    buildFirstRow();
    stack->addLayout(firstRow_);

    tagRow_ = new QWidget(this);
    auto* tags = new QHBoxLayout(tagRow_);
    // The indent of 32 is the 20 px dot frame plus the 12 px row spacing, which lines the tags up
    // under the account label. Change the three together.
    tags->setContentsMargins(textIndent, 0, 0, 0);
    tags->setSpacing(4);
    // This stretch stays the last item of the row: chips are inserted before it, and rebuildTags
    // relies on it when clearing.
    tags->addStretch(1);
    // Hidden until there are tags, so that an empty row takes no space or spacing in the stack.
    tagRow_->hide();
    stack->addWidget(tagRow_);

    error_ = new detail::TokenLabel(
        QString(), Tokens::Typography::caption(), [](const QPalette&) { return Tokens::Colors::error(); }, this);
    error_->setWordWrap(true);
    error_->setContentsMargins(textIndent, 0, 0, 0);
    error_->hide();
    stack->addWidget(error_);

    fade_ = new QGraphicsOpacityEffect(this);
    fade_->setOpacity(1);
    // Switched off while the card is opaque, because an enabled graphics effect makes Qt render
    // the card offscreen first.
    fade_->setEnabled(false);
    setGraphicsEffect(fade_);
}

AccountSettingsCard::~AccountSettingsCard() = default;

// Lays out the row from left to right and wires its controls. The constructor must call this
// before adding firstRow_ to the stack, since the layout is created here.
void AccountSettingsCard::buildFirstRow() {
    firstRow_ = new QHBoxLayout();
    firstRow_->setSpacing(12);
    dotFrame_ = new QWidget(this);
    // The frame keeps its place in the row while the dot inside it is deleted and replaced.
    dotFrame_->setFixedSize(20, 20);
    auto* dotLayout = new QHBoxLayout(dotFrame_);
    dotLayout->setContentsMargins(0, 0, 0, 0);
    firstRow_->addWidget(dotFrame_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* titleLine = new QHBoxLayout();
    titleLine->setSpacing(6);
    label_ = new detail::ElidedLabel(QString(), Tokens::Typography::title(), Tokens::Colors::primary, this);
    label_->setToolTipWhenCut(true);
    titleLine->addWidget(label_, 0, Qt::AlignVCenter);
    chip_ = new StatusChip(QString(), StatusChipTint::tertiaryText, this);
    titleLine->addWidget(chip_, 0, Qt::AlignVCenter);
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    subtitle_ = new detail::ElidedLabel(QString(), Tokens::Typography::caption(), Tokens::Colors::tertiaryText, this);
    subtitle_->setToolTipWhenCut(true);
    texts->addWidget(subtitle_);
    // Only the text column stretches, so the spare width goes to the label and subtitle and the
    // controls stay at the right edge.
    firstRow_->addLayout(texts, 1);

    usage_ = new detail::TokenLabel(QString(), Tokens::Typography::metric(), Tokens::Colors::primary, this);
    usage_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    firstRow_->addWidget(usage_, 0, Qt::AlignVCenter);

    fix_ = new QPushButton(qt(std::string(AccountSettingsCardModel::fixTitle)), this);
    // Inside a dialog, a push button would otherwise become an automatic default and answer the
    // Enter key.
    fix_->setAutoDefault(false);
    // Must run before the style sheet is extended: the next statement reads the sheet back and
    // appends a rule to it, and styling afterwards could replace that rule.
    glassButton(*fix_, true);
    // The small control size: caption type and a tighter fill than the footer's buttons.
    fix_->setStyleSheet(fix_->styleSheet() +
                        QStringLiteral(" QPushButton { padding: 2px 9px; border-radius: 4px; font-size: 11px; }"));
    fix_->setCursor(Qt::PointingHandCursor);
    fix_->hide();
    // "Fix" leads to the same callback as the menu's edit item.
    connect(fix_, &QPushButton::clicked, this, [this] { run(callbacks_.onEdit); });
    firstRow_->addWidget(fix_, 0, Qt::AlignVCenter);

    const QString menuTip = qt(std::string(AccountSettingsCardModel::menuTooltip));
    menuButton_ = new detail::SymbolButton("ellipsis.circle", 14, menuTip, this);
    menu_ = new Menu(menuButton_);
    // The position is worked out at each click, as the card may have scrolled or moved. The point
    // (0, height) is the button's lower left corner, so the menu opens beneath it.
    connect(menuButton_, &QAbstractButton::clicked, this,
            [this] { menu_->popup(menuButton_->mapToGlobal(QPoint(0, menuButton_->height()))); });
    firstRow_->addWidget(menuButton_, 0, Qt::AlignVCenter);

    switch_ =
        new ToggleSwitch(ToggleSwitch::ControlSize::mini, qt(std::string(AccountSettingsCardModel::switchName)), this);
    connect(switch_, &ToggleSwitch::flipped, this, [this](bool on) {
        // This callback takes the new switch position, so it cannot go through run() and checks
        // for an empty function itself.
        if (callbacks_.onToggleEnabled) {
            callbacks_.onToggleEnabled(on);
        }
    });
    firstRow_->addWidget(switch_, 0, Qt::AlignVCenter);
}

// Applies a complete new state to the existing widgets. The inputs are stored first because
// rebuildMenu and rebuildTags read inputs_, and because state below refers into it.
void AccountSettingsCard::setInputs(Inputs inputs) {
    inputs_ = std::move(inputs);
    const AccountState& state = inputs_.state;
    using Model = AccountSettingsCardModel;

    const std::pair<uint32_t, std::string> identity{state.descriptor.accentHex,
                                                    std::string(rawValue(state.descriptor.id))};
    // An empty dotIdentity_ equals no pair, so the first call builds the dot. Later calls replace
    // it only when the accent colour or the provider id changes.
    if (dotIdentity_ != identity) {
        // Deleting a null pointer does nothing on the first call; afterwards the deletion also
        // takes the old dot out of the frame's layout.
        delete dot_;
        dot_ = new ProviderDot(identity.first, identity.second, 8, dotFrame_);
        dotFrame_->layout()->addWidget(dot_);
        dotIdentity_ = identity;
    }

    label_->setText(qt(state.account.label));
    chip_->set(qt(Model::statusText(state, inputs_.stale)), Model::statusTint(state));
    subtitle_->setText(qt(Model::subtitle(state, inputs_.now)));
    usage_->setText(qt(Model::usageText(state, inputs_.now)));
    // Without a snapshot the usage text is only a placeholder, so it is drawn in the fainter
    // colour.
    usage_->setColorRole(state.snapshot ? detail::TokenLabel::ColorRole(Tokens::Colors::primary)
                                        : detail::TokenLabel::ColorRole(Tokens::Colors::tertiaryText));
    fix_->setVisible(state.needsUserAction);
    switch_->setOn(state.account.enabled);
    switch_->setToolTip(qt(std::string(Model::switchTooltip(state.account.enabled, inputs_.hasTray))));
    rebuildMenu();
    rebuildTags();

    // The model decides between no line, a coverage note and an error. The row is hidden in the
    // first case and its text cleared, so an old message does not linger.
    const std::optional<Model::ErrorLine> line = Model::errorLine(state, Model::readsService(state.descriptor.id));
    error_->setVisible(line.has_value());
    error_->setText(qt(line ? line->text : std::string()));
    // A coverage note is information and gets the secondary colour. A real message is in the error
    // colour when the user must act and orange otherwise.
    if (line && line->isCoverage) {
        error_->setColorRole(detail::TokenLabel::ColorRole(Tokens::Colors::secondaryText));
    } else {
        error_->setColorRole(state.needsUserAction ? detail::TokenLabel::ColorRole(
                                                         [](const QPalette&) { return Tokens::Colors::error(); })
                                                   : detail::TokenLabel::ColorRole(SystemColors::orangeText));
    }

    // The effect covers the whole card, so the switch and menu of a paused account fade too but
    // remain usable.
    fade_->setOpacity(state.account.enabled ? 1.0 : 0.55);
    fade_->setEnabled(!state.account.enabled);
    // Tells the parent layout to ask for the size again, since rows may have appeared or gone.
    updateGeometry();
}

double AccountSettingsCard::opacity() const {
    // The stored opacity counts only while the effect is enabled, so a disabled effect reports 1.
    return fade_->isEnabled() ? fade_->opacity() : 1.0;
}

void AccountSettingsCard::rebuildMenu() {
    // Clearing deletes the actions the menu owns together with their connections, so repeated
    // updates do not stack up handlers.
    menu_->clear();
    for (const AccountSettingsCardModel::MenuItem& item : AccountSettingsCardModel::menuItems(inputs_.reorder)) {
        if (item.isSeparator()) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(qt(item.title));
        action->setEnabled(item.enabled);
        using Action = AccountSettingsCardModel::MenuItem::Action;
        // Stays empty for an item without an action; such an entry can be clicked, but run() then
        // does nothing.
        std::function<void()> callback;
        switch (item.action) {
        case Action::refresh:
            callback = callbacks_.onRefresh;
            break;
        case Action::edit:
            callback = callbacks_.onEdit;
            break;
        case Action::moveUp:
            callback = callbacks_.moveUp;
            break;
        case Action::moveDown:
            callback = callbacks_.moveDown;
            break;
        case Action::remove:
            callback = callbacks_.onRemove;
            break;
        case Action::none:
            break;
        }
        // The callback is captured by value, since the local variable is gone by the time the
        // action fires.
        connect(action, &QAction::triggered, this, [this, callback] { run(callback); });
    }
}

void AccountSettingsCard::rebuildTags() {
    // Hiding tags is treated as having none, so turning them off also removes the chips and
    // turning them on builds them again.
    const std::vector<std::string> tags = inputs_.showsTags ? inputs_.state.account.tags : std::vector<std::string>{};
    tagRow_->setVisible(!tags.empty());
    // Visibility is set before this early return. Unchanged tags keep their chips, which avoids
    // rebuilding widgets on each refresh.
    if (tags == shownTags_) {
        return;
    }
    shownTags_ = tags;
    auto* layout = static_cast<QHBoxLayout*>(tagRow_->layout());
    // Removes from the front until only the trailing stretch is left. takeAt hands over the layout
    // item alone, so the chip and the item are deleted separately.
    while (layout->count() > 1) {
        QLayoutItem* item = layout->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (size_t index = 0; index < tags.size(); ++index) {
        // Inserting at the tag's own index keeps the given order and pushes the stretch along
        // behind the last chip.
        layout->insertWidget(static_cast<int>(index), tagChip(qt(tags[index]), tagRow_));
    }
}

// The single check for unset callbacks, which lets the pane leave out actions it does not offer.
void AccountSettingsCard::run(const std::function<void()>& callback) const {
    if (callback) {
        callback();
    }
}

void AccountSettingsCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    glassCard(painter, rect(), palette());
}

} // namespace tw
