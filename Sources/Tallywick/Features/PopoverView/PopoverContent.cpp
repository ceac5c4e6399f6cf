// The content stand-in: rows for the filtered accounts and the domain board, and an open account's
// tab bar over a short summary.
#include "Features/PopoverView/PopoverContent.hpp"

#include "App/AppModel.hpp"
#include "DesignSystem/GlassCard.hpp"
#include "DesignSystem/ProviderDot.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "DesignSystem/ElidedLabel.hpp"
#include "Features/PopoverView/PopoverShellRules.hpp"
#include "Features/RevenueViews/AccountTabAvailability.hpp"
#include "Features/RevenueViews/AccountTabs.hpp"
#include "Foundation/Calendar.hpp"
#include "SFSymbols/SymbolTable.hpp"
#include "Support/Portfolio/RevenueBoard.hpp"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

namespace tw {
namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// One clickable line: the provider's dot, a title over a caption, a chevron; a faint rounded ground
// while the pointer is over it.
class ContentRow final : public QAbstractButton {
public:
    ContentRow(uint32_t accentHex, std::optional<std::string> providerID, const std::string& title,
               const std::string& caption, QWidget* parent = nullptr)
        : QAbstractButton(parent) {
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(qt(title));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* row = new QHBoxLayout(this);
        // The right margin keeps the text clear of the chevron.
        row->setContentsMargins(8, 6, 26, 6);
        row->setSpacing(8);
        row->addWidget(new ProviderDot(accentHex, std::move(providerID), 14), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* titleLabel = new detail::ElidedLabel(qt(title), Tokens::Typography::body(), Tokens::Colors::primary);
        auto* captionLabel =
            new detail::ElidedLabel(qt(caption), Tokens::Typography::caption(), Tokens::Colors::secondaryText);
        for (QLabel* label : {static_cast<QLabel*>(titleLabel), static_cast<QLabel*>(captionLabel)}) {
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(label);
        }
        row->addLayout(texts, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (underMouse()) {
            detail::Shapes::fill(painter, rect(), 6,
                                 Tokens::Colors::withOpacity(Tokens::Colors::primary(palette()), 0.06));
        }
        const double side = SymbolTable::boxSize(10);
        const QImage chevron = SymbolTable::image("chevron.right", 10, Tokens::Colors::tertiaryText(palette()),
                                                  SymbolWeight::semibold, devicePixelRatioF());
        painter.drawImage(QRectF(width() - 8 - side, (height() - side) / 2, side, side), chevron);
    }
    void enterEvent(QEnterEvent* event) override {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override {
        QAbstractButton::leaveEvent(event);
        update();
    }
    QSize sizeHint() const override { return layout()->sizeHint() + QSize(16, 0); }
};

std::string caption(const AccountState& state) {
    if (state.errorMessage) {
        return *state.errorMessage;
    }
    std::string side;
    switch (state.descriptor.ledgerSide) {
    case LedgerSide::cost:
        side = "Costs";
        break;
    case LedgerSide::revenue:
        side = "Money in";
        break;
    case LedgerSide::traffic:
        side = "Traffic";
        break;
    case LedgerSide::domains:
        side = "Domains";
        break;
    }
    return state.descriptor.displayName == state.account.label ? side : state.descriptor.displayName + " · " + side;
}

} // namespace

PopoverContent::PopoverContent(AppModel& model, Navigation navigation, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , navigation_(std::move(navigation))
    , stack_(new QVBoxLayout(this)) {
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(static_cast<int>(Tokens::Space::hair));
    connect(&model_, &AppModel::statesChanged, this, &PopoverContent::rebuild);
    connect(&model_, &AppModel::configChanged, this, &PopoverContent::rebuild);
    connect(&model_, &AppModel::activeTagChanged, this, &PopoverContent::rebuild);
    rebuild();
}

void PopoverContent::setShellState(std::optional<UUID> selection, AccountTab tab, bool showsDomains) {
    // The model's own changes reach the content directly; only a new navigation redraws it here.
    if (selection == selection_ && tab == tab_ && showsDomains == showsDomains_) {
        return;
    }
    selection_ = std::move(selection);
    tab_ = tab;
    showsDomains_ = showsDomains;
    rebuild();
}

void PopoverContent::rebuild() {
    // The open account's tab bar lives on across redraws, so its marker can glide to a new tab.
    AccountTabs* kept = tabs_;
    tabs_ = nullptr;
    while (QLayoutItem* item = stack_->takeAt(0)) {
        if (QWidget* widget = item->widget(); widget != nullptr && widget != kept) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    keptTabs_ = kept;
    const auto detail = PopoverShellRules::detailState(model_.filtered(model_.menuBarStates()), selection_);
    // The domain board wins over an open account; a registrar account opens its own board.
    if (showsDomains_ || (detail && detail->descriptor.ledgerSide == LedgerSide::domains)) {
        addDomains();
    } else if (!detail) {
        addOverview();
    } else {
        addDetail(*detail);
    }
    stack_->addStretch(1);
    // Shown now rather than on the next turn of the event loop, so the popover measures the new
    // rows at once.
    for (int i = 0; i < stack_->count(); ++i) {
        if (QWidget* widget = stack_->itemAt(i)->widget()) {
            widget->show();
        }
    }
    if (keptTabs_ != nullptr) {
        keptTabs_->hide();
        keptTabs_->deleteLater();
        keptTabs_ = nullptr;
    }
}

void PopoverContent::addOverview() {
    bool hasDomains = false;
    for (const AccountState& state : model_.filtered(model_.menuBarStates())) {
        if (state.descriptor.ledgerSide == LedgerSide::domains) {
            hasDomains = true;
            continue;
        }
        auto* row = new ContentRow(state.descriptor.accentHex, std::string(rawValue(state.descriptor.id)),
                                   state.account.label, caption(state));
        connect(row, &QAbstractButton::clicked, this, [this, id = state.id()] {
            if (navigation_.onSelect) {
                navigation_.onSelect(id);
            }
        });
        stack_->addWidget(row);
    }
    if (hasDomains) {
        auto* row = new ContentRow(0x6E7781, std::nullopt, "Domains", "Every registrar account's domains");
        connect(row, &QAbstractButton::clicked, this, [this] {
            if (navigation_.onOpenDomains) {
                navigation_.onOpenDomains();
            }
        });
        stack_->addWidget(row);
    }
}

void PopoverContent::addDetail(const AccountState& state) {
    const std::vector<AccountState> one{state};
    const RevenueBoard board(std::span<const AccountState>(one), model_.spendWindowInterval(), Calendar::tallywick());
    const bool hasProjects = state.snapshot && state.snapshot->projects && !state.snapshot->projects->empty();
    const std::vector<AccountTab> tabs = available(board, hasProjects);
    // A tab the account does not offer shows the card, and the shell keeps its choice.
    const AccountTab shown = std::find(tabs.begin(), tabs.end(), tab_) != tabs.end() ? tab_ : AccountTab::overview;
    if (tabs.size() >= 2) {
        if (keptTabs_ != nullptr && tabsAccount_ == state.id()) {
            tabs_ = std::exchange(keptTabs_, nullptr);
            tabs_->setTabs(tabs);
            tabs_->setSelection(shown);
        } else {
            tabs_ = new AccountTabs(tabs, shown, [this](AccountTab tab) {
                if (navigation_.onSelectTab) {
                    navigation_.onSelectTab(tab);
                }
            });
        }
        tabsAccount_ = state.id();
        stack_->addWidget(tabs_);
        stack_->addSpacing(10);
    }
    auto* summary = new QWidget;
    auto* lines = new QVBoxLayout(summary);
    lines->setContentsMargins(12, 10, 12, 10);
    lines->setSpacing(4);
    lines->addWidget(new detail::TokenLabel(qt(std::string(title(shown))), Tokens::Typography::captionStrong(),
                                            Tokens::Colors::secondaryText));
    lines->addWidget(
        new detail::TokenLabel(qt(state.descriptor.displayName), Tokens::Typography::body(), Tokens::Colors::primary));
    if (state.errorMessage) {
        auto* error = new detail::TokenLabel(qt(*state.errorMessage), Tokens::Typography::caption(),
                                             [](const QPalette&) { return Tokens::Colors::error(); });
        error->setWordWrap(true);
        lines->addWidget(error);
    }
    stack_->addWidget(new GlassCard(summary));
}

void PopoverContent::addDomains() {
    const auto detail = PopoverShellRules::detailState(model_.filtered(model_.menuBarStates()), selection_);
    for (const AccountState& state : model_.filtered(model_.menuBarStates())) {
        const bool onBoard = showsDomains_ || (detail && detail->id() == state.id());
        if (!onBoard || state.descriptor.ledgerSide != LedgerSide::domains) {
            continue;
        }
        const size_t count = state.snapshot && state.snapshot->domains ? state.snapshot->domains->size() : 0;
        auto* row = new ContentRow(state.descriptor.accentHex, std::string(rawValue(state.descriptor.id)),
                                   state.account.label, std::to_string(count) + (count == 1 ? " domain" : " domains"));
        row->setEnabled(false);
        stack_->addWidget(row);
    }
}

} // namespace tw
