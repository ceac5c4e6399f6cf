// The overview's widgets, built once and updated in place at every publish of the model.
#include "Features/OverviewView/OverviewView.hpp"
#include "Features/Wrapped/WrappedBanner.hpp"

#include "Config/SpendWindow.hpp"
#include "DesignSystem/Divider.hpp"
#include "DesignSystem/LoadingRedaction.hpp"
#include "DesignSystem/SpendWindow/WindowSegments.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/DomainsView/DomainsSummaryRow.hpp"
#include "Features/InsightsView/InsightsView.hpp"
#include "Features/OverviewView/AccountSummaryRow.hpp"
#include "Features/OverviewView/MoneyLedger.hpp"
#include "Features/OverviewView/OverviewPalette.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "Model/AppModel.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tw {
namespace {

// Builds the overview's widgets once and afterwards refills them from a freshly computed
// detail::OverviewModel. The constructor builds the rollup and the list, connects the model's
// signals and then calls republish(), which fills the widgets for the first time. republish()
// replaces *shown_ before anything else, because applyBadges() and applyRows() read their contents
// from it. Input goes the other way: a picked window is handed to the AppModel, and clicks on rows
// run the callbacks given at construction.
QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// Captures the name by value and takes the palette at call time, so a label can resolve its colour
// again under another palette.
detail::TokenLabel::ColorRole role(detail::OverviewColor name) {
    return [name](const QPalette& palette) { return detail::OverviewPalette::color(name, palette); };
}

// A system symbol beside caption text, in one colour.
class CaptionSymbol : public QWidget {
public:
    explicit CaptionSymbol(QWidget* parent)
        : QWidget(parent) {
        // Rounded up so that a fractional box is not cropped: a box of 13.2 gives a side of 14.
        const int side = static_cast<int>(std::ceil(SymbolTable::boxSize(11)));
        setFixedSize(side, side);
    }
    void setSymbol(std::string name, detail::OverviewColor color) {
        name_ = std::move(name);
        color_ = color;
        update();
    }

protected:
    // The colour is resolved from the current palette at each paint, so no coloured image has to
    // be refreshed by hand. While a redaction applies the symbol stays blank.
    void paintEvent(QPaintEvent*) override {
        if (LoadingRedaction::appliesTo(this)) {
            return;
        }
        QPainter painter(this);
        painter.drawImage(QRectF(rect()),
                          SymbolTable::image(name_, 11, detail::OverviewPalette::color(color_, palette()),
                                             SymbolWeight::regular, devicePixelRatioF()));
    }

private:
    std::string name_;
    detail::OverviewColor color_ = detail::OverviewColor::error;
};

} // namespace

// One warning badge: the symbol and the count, with the tooltip on the whole badge.
struct OverviewView::Badge {
    // Qt parent of the symbol and the label, so deleting the box deletes all three. The struct
    // holds plain pointers, and destroying a Badge by itself removes no widget.
    QWidget* box = nullptr;
    CaptionSymbol* symbol = nullptr;
    detail::TokenLabel* count = nullptr;
};

// The model is kept by reference and must outlive the view. Both parts are built before the
// signals are connected, since the handlers dereference the widgets without a null check.
OverviewView::OverviewView(AppModel& model, std::function<void(const UUID&)> onSelect,
                           std::function<void()> onOpenWrapped, std::function<void()> onOpenDomains, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , onSelect_(std::move(onSelect))
    , onOpenWrapped_(std::move(onOpenWrapped))
    , onOpenDomains_(std::move(onOpenDomains))
    , shown_(std::make_unique<detail::OverviewModel>()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // The recap banner comes first whenever the popover can open the recap.
    if (onOpenWrapped_) {
        column->addWidget(new WrappedBanner(onOpenWrapped_, this));
    }
    auto* rollup = new QWidget(this);
    buildRollup(rollup);
    column->addWidget(rollup);

    auto* divider = new detail::Divider(Qt::Horizontal, this);
    // Lets the divider paint at 40 percent strength. The divider takes ownership of the effect.
    auto* faint = new QGraphicsOpacityEffect(divider);
    faint->setOpacity(0.4);
    divider->setGraphicsEffect(faint);
    column->addWidget(divider);

    // The wrapper list_ goes into the column, while the inner widget is kept as well because
    // applyRows() works on its layout.
    listContent_ = new QWidget;
    buildList(listContent_);
    list_ = loading(listContent_, model_.isChangingWindow());
    list_->setParent(this);
    column->addWidget(list_);
    // Takes up spare height, so the content stays at the top instead of spreading out.
    column->addStretch(1);

    connect(&model_, &AppModel::statesChanged, this, &OverviewView::republish);
    connect(&model_, &AppModel::configChanged, this, &OverviewView::republish);
    connect(&model_, &AppModel::activeTagChanged, this, &OverviewView::republish);
    // A window change by itself recomputes nothing; it switches the two placeholder groups on or
    // off.
    connect(&model_, &AppModel::isChangingWindowChanged, this, [this] {
        ledgerGroup_->setLoading(model_.isChangingWindow());
        list_->setLoading(model_.isChangingWindow());
    });
    republish();
}

// Defined here because Badge is incomplete in the header, and destroying the unique_ptrs to it
// needs the full type.
OverviewView::~OverviewView() = default;

// The picker and the warnings sit outside ledgerGroup_, so setting that group to loading leaves
// them as they are.
void OverviewView::buildRollup(QWidget* rollup) {
    auto* stack = new QVBoxLayout(rollup);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);

    const Date now = Clock::now();
    windowPicker_ = new WindowSegments(
        model_.config().display.spendWindow, SpendWindow::presets(now, Calendar::tallywick()),
        [this](const SpendWindow& window) { pickWindow(window); }, rollup);
    stack->addWidget(windowPicker_);

    warnings_ = new QWidget(rollup);
    auto* warnings = new QHBoxLayout(warnings_);
    warnings->setContentsMargins(0, 0, 0, 0);
    warnings->setSpacing(4);
    // The stretch comes first and applyBadges() appends after it, which pushes the badges to the
    // trailing edge.
    warnings->addStretch(1);
    stack->addWidget(warnings_);

    auto* group = new QWidget;
    auto* groupStack = new QVBoxLayout(group);
    groupStack->setContentsMargins(0, 0, 0, 0);
    groupStack->setSpacing(4);
    ledger_ = new MoneyLedger(detail::LedgerModel(), group);
    groupStack->addWidget(ledger_);
    // The wording is fixed here; republish() changes just the visibility, showing this label
    // exactly when the ledger is hidden.
    noSpend_ =
        new detail::TokenLabel(QString::fromUtf8(detail::OverviewModel::noSpendText), Tokens::Typography::metricLarge(),
                               role(detail::OverviewColor::secondaryText), group);
    groupStack->addWidget(noSpend_);
    coverage_ = new detail::TokenLabel(QString(), Tokens::Typography::caption(),
                                       role(detail::OverviewColor::tertiaryText), group);
    coverage_->setWordWrap(true);
    groupStack->addWidget(coverage_);
    auto* insightsBox = new QWidget(group);
    auto* insightsPad = new QVBoxLayout(insightsBox);
    // Added to the stack's spacing of 4, this leaves 8 pixels above the insights.
    insightsPad->setContentsMargins(0, 4, 0, 0);
    insights_ = new InsightsView(PortfolioInsights(), {}, insightsBox);
    insightsPad->addWidget(insights_);
    groupStack->addWidget(insightsBox);
    // Built in the model's state, so a view opened mid-change shows the placeholders at once.
    ledgerGroup_ = loading(group, model_.isChangingWindow());
    ledgerGroup_->setParent(rollup);
    stack->addWidget(ledgerGroup_);
}

void OverviewView::buildList(QWidget* content) {
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    // Takes index 0 of the list layout and stays there even while hidden. applyRows() counts on
    // that when it inserts account rows from index 1.
    domainsRow_ = new DomainsSummaryRow(
        DomainBoard(),
        [this] {
            // Calling an empty std::function throws, so a missing callback is checked for at the
            // click.
            if (onOpenDomains_) {
                onOpenDomains_();
            }
        },
        content);
    domainsRow_->hide();
    stack->addWidget(domainsRow_);
}

void OverviewView::republish() {
    // The time is read once per publish, so the figures and the picker's presets refer to the same
    // moment.
    const std::vector<AccountState> states = model_.filtered(model_.menuBarStates());
    const Date now = Clock::now();
    *shown_ = detail::OverviewModel(states, model_.spendWindowDays(), model_.spendWindowInterval(), now,
                                    model_.config().alerts.acknowledgedDomains,
                                    [this](const AccountState& state) { return model_.isStale(state); });

    windowPicker_->setPresets(SpendWindow::presets(now, Calendar::tallywick()));
    // The picker follows the stored configuration, not the last click.
    windowPicker_->setCurrent(model_.config().display.spendWindow);
    applyBadges();

    ledger_->setLedger(shown_->ledger);
    ledger_->setVisible(shown_->showsLedger);
    noSpend_->setVisible(!shown_->showsLedger);
    // Cleared when there is no note, so the hidden label keeps no old text.
    coverage_->setText(shown_->coverage ? qt(*shown_->coverage) : QString());
    coverage_->setVisible(shown_->coverage.has_value());
    insights_->setInsights(shown_->insights, shown_->insightRows);

    domainsRow_->setBoard(shown_->board);
    domainsRow_->setVisible(shown_->showsDomainsRow);
    applyRows();

    // Repeats what the window-change handler does, so the placeholders are also right when another
    // signal brought the publish.
    ledgerGroup_->setLoading(model_.isChangingWindow());
    list_->setLoading(model_.isChangingWindow());
}

// Badges are matched by position, not by meaning. The list is trimmed or extended at its end and
// then every badge is refilled: going from three to one deletes the last two and rewrites the
// first.
void OverviewView::applyBadges() {
    // The cast relies on buildRollup() having given warnings_ a QHBoxLayout.
    auto* row = static_cast<QHBoxLayout*>(warnings_->layout());
    const std::vector<detail::OverviewModel::Badge>& wanted = shown_->badges;
    while (badges_.size() > wanted.size()) {
        // Must come before pop_back(), which drops the last pointer to the box. Deleting the box
        // also takes it out of the layout.
        delete badges_.back()->box;
        badges_.pop_back();
    }
    while (badges_.size() < wanted.size()) {
        auto badge = std::make_unique<Badge>();
        badge->box = new QWidget(warnings_);
        auto* line = new QHBoxLayout(badge->box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(3);
        badge->symbol = new CaptionSymbol(badge->box);
        badge->count = new detail::TokenLabel(QString(), Tokens::Typography::caption(),
                                              role(detail::OverviewColor::error), badge->box);
        line->addWidget(badge->symbol, 0, Qt::AlignVCenter);
        line->addWidget(badge->count, 0, Qt::AlignVCenter);
        row->addWidget(badge->box);
        badges_.push_back(std::move(badge));
    }
    // Both lists have the same length by now, so one index serves both.
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        Badge& badge = *badges_[i];
        badge.symbol->setSymbol(wanted[i].symbol, wanted[i].color);
        badge.count->setText(qt(wanted[i].count));
        badge.count->setColorRole(role(wanted[i].color));
        badge.box->setToolTip(qt(wanted[i].tooltip));
        badge.box->setAccessibleName(qt(wanted[i].tooltip));
    }
    warnings_->setVisible(!wanted.empty());
}

// Reuses row widgets across publishes. Rows still wanted are moved from rowsByID_ to kept, and
// whatever remains in rowsByID_ afterwards belongs to accounts no longer listed.
void OverviewView::applyRows() {
    auto* stack = static_cast<QVBoxLayout*>(listContent_->layout());
    std::map<std::string, AccountSummaryRow*> kept;
    std::map<std::string, int> seen;
    std::vector<AccountSummaryRow*> order;
    for (const detail::OverviewModel::Row& row : shown_->rows) {
        // An id listed twice still gets a row of its own.
        const std::string base = row.id.uuidString();
        // The counter numbers repeats of an id: an id A listed twice yields the keys "A#0" and
        // "A#1".
        const std::string key = base + "#" + std::to_string(seen[base]++);
        // Copied for the callback, since row refers into *shown_, which the next publish
        // overwrites.
        const UUID id = row.id;
        auto action = [this, id] {
            if (onSelect_) {
                onSelect_(id);
            }
        };
        AccountSummaryRow* widget = nullptr;
        if (const auto found = rowsByID_.find(key); found != rowsByID_.end()) {
            widget = found->second;
            rowsByID_.erase(found);
            widget->setTexts(row.texts);
            widget->setAction(std::move(action));
        } else {
            widget = new AccountSummaryRow(row.texts, row.accentHex, row.providerID, std::move(action), listContent_);
        }
        kept.emplace(key, widget);
        order.push_back(widget);
    }
    // Deleting after the loop means a new row cannot get the address of an old one still in
    // rowOrder_, which would upset the pointer comparison below.
    for (auto& [key, gone] : rowsByID_) {
        delete gone;
    }
    rowsByID_ = std::move(kept);
    // The layout is left alone when the same widgets come in the same order, as on a publish that
    // changes texts alone.
    if (order != rowOrder_) {
        // All rows leave the layout first, so the indices below count from the domains row: the
        // first account goes to 1, the third to 3.
        for (AccountSummaryRow* widget : order) {
            stack->removeWidget(widget);
        }
        for (std::size_t i = 0; i < order.size(); ++i) {
            stack->insertWidget(static_cast<int>(i) + 1, order[i]);
            order[i]->show();
        }
        rowOrder_ = std::move(order);
    }
}

void OverviewView::pickWindow(const SpendWindow& window) {
    // The model stores it and lets the latest pick win; the overview learns the outcome when it
    // publishes again.
    model_.setSpendWindow(window);
}

std::vector<std::pair<QString, QString>> OverviewView::badges() const {
    std::vector<std::pair<QString, QString>> result;
    for (const auto& badge : badges_) {
        result.emplace_back(badge->count->text(), badge->box->toolTip());
    }
    return result;
}

// isHidden() reports the view's own choice, whereas isVisible() would also be false while a parent
// is not on screen.
bool OverviewView::showsLedger() const {
    return !ledger_->isHidden();
}

QString OverviewView::noSpendText() const {
    return noSpend_->isHidden() ? QString() : noSpend_->text();
}

QString OverviewView::coverageText() const {
    return coverage_->isHidden() ? QString() : coverage_->text();
}

bool OverviewView::showsDomainsRow() const {
    return !domainsRow_->isHidden();
}

// A copy of the pointers, not of the rows. The view keeps ownership, and a later publish may
// delete a row.
std::vector<AccountSummaryRow*> OverviewView::rows() const {
    return rowOrder_;
}

} // namespace tw
