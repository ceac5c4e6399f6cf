// Account card binding: every element is built once and shown, hidden or refilled from the card's
// model on each update.
#include "Features/PopoverView/AccountCard.hpp"

#include "AppKit/SystemColors.hpp"
#include "DesignSystem/GlassCard.hpp"
#include "DesignSystem/LoadingRedaction.hpp"
#include "DesignSystem/Pill.hpp"
#include "DesignSystem/ProviderDot.hpp"
#include "DesignSystem/RollingNumber.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "DesignSystem/UsageBar.hpp"
#include "DesignSystem/UsageSeverityToken.hpp"
#include "Features/PopoverView/ActivityRow.hpp"
#include "Features/PopoverView/CardSymbol.hpp"
#include "Features/PopoverView/ExtraWindowRow.hpp"
#include "Features/PopoverView/SpendPanel.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

// Builds an account's card once and refills it at each setInputs(). That method stores the inputs,
// derives an AccountCardModel from them and runs the bind methods, which copy the model into the
// widgets and so must come after it. Fixed parts are shown or hidden, extra window rows are
// matched by id, and the dot, the stale pill and the spend panel are created when first needed.
// Click handlers look up their callback in inputs_ at the click, so they run the one set last.
constexpr int spacing = static_cast<int>(Tokens::Space::small);
constexpr int padding = static_cast<int>(Tokens::Space::medium);
constexpr int noticePadding = static_cast<int>(Tokens::Space::hair);

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// A string_view need not end in a null character, so its length is passed along.
QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Made without a parent; the layout it is added to supplies one.
detail::TokenLabel* caption(detail::TokenLabel::ColorRole color, bool wraps = false) {
    auto* label = new detail::TokenLabel(QString(), Tokens::Typography::caption(), std::move(color));
    label->setWordWrap(wraps);
    return label;
}

// A label that gives up width by eliding its end, for names in the title row.
class ElidingLabel : public detail::TokenLabel {
public:
    using TokenLabel::TokenLabel;

    // The width of the whole text on one line, even when less of it is drawn. It can be
    // fractional, so callers that set a width from it round up.
    double naturalWidth() const { return QFontMetricsF(font()).horizontalAdvance(text()); }
    // A zero minimum width lets the label shrink below its text, which the eliding needs.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (LoadingRedaction::appliesTo(this)) {
            TokenLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        // Shortens just what is drawn. text() stays whole, so naturalWidth() and the tooltip still
        // work from the full string.
        const QString shown = QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, width());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
};

// A caption-sized button without a border, in the accent colour.
QPushButton* textButton() {
    auto* button = new QPushButton;
    button->setFont(Tokens::Typography::caption());
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // The palette() entries take the accent from the widget's palette instead of fixing a colour
    // here.
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0 2px; color: palette(highlight); }"
                                         "QPushButton:pressed { color: palette(dark); }"));
    return button;
}

// The small filled button of a notice that asks for one action.
QPushButton* prominentButton(const QString& title) {
    auto* button = new QPushButton(title);
    button->setFont(Tokens::Typography::captionStrong());
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: palette(highlight); color: white; border: none;"
                                         " border-radius: 5px; padding: 2px 10px; }"
                                         "QPushButton:pressed { background: palette(dark); }"));
    return button;
}

// A notice's words: a title above a quieter explanation, both wrapping.
QWidget* noticeWords(std::string_view title, std::string_view message) {
    // Both texts are set here once and are not kept for later changes, so this suits notices with
    // constant wording.
    auto* words = new QWidget;
    auto* layout = new QVBoxLayout(words);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    auto* head = caption(Tokens::Colors::primary, true);
    head->setText(qt(title));
    auto* body = caption(Tokens::Colors::tertiaryText, true);
    body->setText(qt(message));
    layout->addWidget(head);
    layout->addWidget(body);
    return words;
}

// Constructing the layout with the row installs it there, so the caller just adds widgets. The
// margin at the top sets the notice off from what stands above it.
QHBoxLayout* noticeLayout(QWidget* row) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, noticePadding, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QColor orange(const QPalette& palette) {
    return SystemColors::orange(palette);
}

} // namespace

// The account's label, the provider's name when it says something more, and the dashboard button,
// laid out so that the provider's name gives up its width first and the label next.
class AccountCard::TitleLine : public QWidget {
public:
    // The children are placed by hand in place() rather than by a layout, because the two texts
    // must give up width in a set order. The fixed vertical policy holds the line to the height
    // from sizeHint().
    explicit TitleLine(AccountCard* card)
        : QWidget(card)
        , label_(new ElidingLabel(QString(), Tokens::Typography::title(), Tokens::Colors::primary, this))
        , name_(new ElidingLabel(QString(), Tokens::Typography::caption(), Tokens::Colors::tertiaryText, this))
        , button_(new QToolButton(this)) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button_->setAutoRaise(true);
        button_->setCursor(Qt::PointingHandCursor);
        button_->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
        // Reads the callback through the card at the click, so one replaced by setInputs() is
        // never run from an old copy.
        connect(button_, &QToolButton::clicked, this, [card] {
            if (card->inputs_.onOpenDashboard) {
                card->inputs_.onOpenDashboard();
            }
        });
    }

    void set(const AccountCardModel& model) {
        label_->setText(qt(model.label));
        label_->setAccessibleName(qt(model.label));
        name_->setText(qt(model.displayName.value_or(std::string())));
        name_->setVisible(model.displayName.has_value());
        button_->setVisible(model.dashboardLabel.has_value());
        if (model.dashboardLabel) {
            button_->setToolTip(CardSymbol::plainToolTip(*model.dashboardLabel));
            button_->setAccessibleName(qt(*model.dashboardLabel));
        }
        refreshIcon();
        updateGeometry();
        // New text may leave the size unchanged, and then no resize event comes, so the children
        // are placed again explicitly.
        place();
    }

    // Null while the model offers no dashboard; AccountCard::dashboardButton() passes this on.
    QAbstractButton* button() const { return button_->isHidden() ? nullptr : button_; }

    // The width at which nothing is cut: the label, plus a gap and the name, plus a gap and the
    // button, leaving out hidden parts. With a gap of 8, a label of 80.3, a name of 40 and no
    // button, that is 128.3, rounded up to 129.
    QSize sizeHint() const override {
        double width = label_->naturalWidth();
        if (!name_->isHidden()) {
            width += spacing + name_->naturalWidth();
        }
        if (!button_->isHidden()) {
            width += spacing + buttonSide();
        }
        return {static_cast<int>(std::ceil(width)), lineHeight()};
    }
    // Asks for at most 48 pixels of the label, plus the button. The provider's name is left out,
    // so it puts no lower limit on the card's width. A label of 30 asks for 30, one of 200 for 48.
    QSize minimumSizeHint() const override {
        const int button = button_->isHidden() ? 0 : spacing + buttonSide();
        return {static_cast<int>(std::min(label_->naturalWidth(), 48.0)) + button, lineHeight()};
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        // The icon is an image with its colour already painted in, so a new palette needs a new
        // image.
        if (event->type() == QEvent::PaletteChange) {
            refreshIcon();
        }
    }

private:
    // The symbol's box rounded up, with 2 pixels to spare.
    int buttonSide() const { return static_cast<int>(std::ceil(SymbolTable::boxSize(11))) + 2; }
    int lineHeight() const { return std::max(label_->sizeHint().height(), buttonSide()); }

    void refreshIcon() {
        const QImage image = SymbolTable::image("arrow.up.right.square", 11, Tokens::Colors::tertiaryText(palette()),
                                                SymbolWeight::regular, devicePixelRatioF());
        button_->setIcon(QIcon(QPixmap::fromImage(image)));
        // Given in logical pixels: an image 26 pixels wide at a ratio of 2 has an icon width of
        // 13.
        button_->setIconSize(image.deviceIndependentSize().toSize());
    }

    // Left to right: the label in full when it fits, then whatever is left to the provider's name,
    // and the dashboard button right after the last text shown.
    void place() {
        const int h = height();
        const int button = button_->isHidden() ? 0 : buttonSide();
        // The button's share is taken off first, so long texts cannot push it out. With a width of
        // 200, a button of 14 and a gap of 8, the texts share 178. A label of 120 fits whole and
        // leaves 50 for a name of 60, which is elided. The name starts at 128 and the button at
        // 186, ending at 200.
        const int room = std::max(0, width() - (button > 0 ? button + spacing : 0));
        const int natural = static_cast<int>(std::ceil(label_->naturalWidth()));
        const int labelWidth = std::min(room, natural);
        label_->setGeometry(0, 0, labelWidth, h);
        // A label cut short keeps its whole text one hover away.
        label_->setToolTip(labelWidth < natural ? CardSymbol::plainToolTip(label_->text().toStdString()) : QString());
        int x = labelWidth;
        if (!name_->isHidden()) {
            // Negative when the label uses up all the room. The width then falls below the
            // threshold too, and the name gets no space.
            const int left = room - labelWidth - spacing;
            const int nameWidth = std::min(left, static_cast<int>(std::ceil(name_->naturalWidth())));
            // A name squeezed below a few letters says nothing; leave it out rather than show "…".
            if (nameWidth >= 24) {
                name_->setGeometry(x + spacing, 0, nameWidth, h);
                x += spacing + nameWidth;
            } else {
                // Given no width instead of being hidden, because sizeHint() reads isHidden() to
                // learn whether the model has a name. Hiding it here would lower the preferred
                // width.
                name_->setGeometry(x, 0, 0, h);
            }
        }
        if (button > 0) {
            button_->setGeometry(x + spacing, (h - button) / 2, button, button);
        }
    }

    ElidingLabel* label_;
    ElidingLabel* name_;
    QToolButton* button_;
};

AccountCard::AccountCard(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , inputs_(std::move(inputs)) {
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(padding, padding, padding, padding);
    stack_->setSpacing(spacing);
    buildTitleRow(stack_);
    bar_ = new UsageBar(std::nullopt, UsageSeverity::neutral, Tokens::Size::barHeight);
    stack_->addWidget(bar_);
    buildDetailRow(stack_);
    activity_ = new ActivityRow(ProviderActivity{});
    stack_->addWidget(activity_);
    projection_ = caption(Tokens::Colors::tertiaryText, true);
    stack_->addWidget(projection_);
    // The extra windows have a box of their own, so they keep their tighter spacing and vanish
    // together with their margin.
    extraBox_ = new QWidget;
    extraLayout_ = new QVBoxLayout(extraBox_);
    extraLayout_->setContentsMargins(0, noticePadding, 0, 0);
    extraLayout_->setSpacing(static_cast<int>(Tokens::Space::tight));
    stack_->addWidget(extraBox_);
    buildNoticeRows(stack_);
    // Last, because the bind methods use the widgets built above. The parameter is taken by value,
    // so inputs_ is moved out and back without being assigned to itself.
    setInputs(std::move(inputs_));
}

AccountCard::~AccountCard() = default;

// The dot and the pill are missing here; bindTitleRow() inserts them around these widgets once the
// model is known.
void AccountCard::buildTitleRow(QVBoxLayout* stack) {
    auto* row = new QWidget;
    titleLayout_ = new QHBoxLayout(row);
    titleLayout_->setContentsMargins(0, 0, 0, 0);
    titleLayout_->setSpacing(spacing);
    titleLine_ = new TitleLine(this);
    titleLayout_->addWidget(titleLine_, 1, Qt::AlignVCenter);
    // Added to the layout's own spacing, this difference makes the gap Space::tight. The pill is
    // later inserted after it, so the gap stays directly behind the title line.
    titleLayout_->addSpacing(static_cast<int>(Tokens::Space::tight) - spacing);
    // The colour is a function of the card's current model, so a change of severity needs a
    // repaint but no new widget.
    headline_ = new RollingNumber(QString(), Tokens::Typography::metric(),
                                  [this](const QPalette& palette) { return headlineColor(palette); });
    titleLayout_->addWidget(headline_, 0, Qt::AlignVCenter);
    stack->addWidget(row);
}

void AccountCard::buildDetailRow(QVBoxLayout* stack) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    detail_ = caption(Tokens::Colors::secondaryText, true);
    // The detail text takes the free width and wraps, while the reset text beside it keeps its
    // natural width on one line.
    detail_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    reset_ = caption(Tokens::Colors::tertiaryText);
    reset_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout->addWidget(detail_, 1, Qt::AlignTop);
    layout->addSpacing(static_cast<int>(Tokens::Space::tight) - spacing);
    layout->addWidget(reset_, 0, Qt::AlignTop | Qt::AlignRight);
    stack->addWidget(row);
}

void AccountCard::buildNoticeRows(QVBoxLayout* stack) {
    errorRow_ = new QWidget;
    auto* error = noticeLayout(errorRow_);
    error->addWidget(
        new CardSymbol("exclamationmark.triangle.fill", 11, [](const QPalette&) { return Tokens::Colors::error(); }), 0,
        Qt::AlignTop);
    errorText_ = caption([](const QPalette&) { return Tokens::Colors::error(); }, true);
    error->addWidget(errorText_, 1, Qt::AlignTop);
    errorButton_ = textButton();
    error->addWidget(errorButton_, 0, Qt::AlignTop);
    connect(errorButton_, &QPushButton::clicked, this, [this] {
        // One button serves both kinds of error, so the choice is made at the click from the
        // current model: the fix action runs onFix, anything else onRefresh.
        const auto& action = model_.errorRow && model_.errorRow->action == AccountCardModel::ErrorRow::Action::fix
                                 ? inputs_.onFix
                                 : inputs_.onRefresh;
        if (action) {
            action();
        }
    });
    stack->addWidget(errorRow_);

    approvalRow_ = new QWidget;
    auto* approval = noticeLayout(approvalRow_);
    approval->addWidget(new CardSymbol("lock.fill", 11, orange), 0, Qt::AlignTop);
    // These words are constants, which is why bindNotices() has just this row's visibility to set.
    approval->addWidget(noticeWords(AccountCardModel::approvalTitle, AccountCardModel::approvalMessage), 1,
                        Qt::AlignTop);
    grantButton_ = prominentButton(qt(AccountCardModel::approvalButton));
    approval->addWidget(grantButton_, 0, Qt::AlignTop);
    connect(grantButton_, &QPushButton::clicked, this, [this] {
        if (inputs_.onGrantAccess) {
            inputs_.onGrantAccess();
        }
    });
    stack->addWidget(approvalRow_);
}

void AccountCard::setInputs(Inputs inputs) {
    inputs_ = std::move(inputs);
    // The clock is read at this point, so texts the model derives from the time stand still until
    // the next call.
    model_ = AccountCardModel::make(inputs_.state, inputs_.stale, inputs_.relativeResets, inputs_.windowDays,
                                    inputs_.windowInterval, Clock::now(), Calendar::tallywick());
    bindTitleRow();
    bindDetails();
    bindExtraWindows();
    bindSpendPanel();
    bindNotices();
    // Containers cache their children's sizes until told; rows that came or went must reach the
    // popover's height at once.
    titleLayout_->parentWidget()->updateGeometry();
    extraBox_->updateGeometry();
    updateGeometry();
}

void AccountCard::bindTitleRow() {
    // The dot and the pill take their looks when they are built; rebuild them only when those change.
    if (dot_ == nullptr || dotHex_ != model_.accentHex || dotProvider_ != model_.providerID) {
        // Harmless at the first bind, when the pointer is still null. Deleting the old dot also
        // removes it from the layout.
        delete dot_;
        dot_ = new ProviderDot(model_.accentHex, model_.providerID, Tokens::Size::providerDot);
        // Index 0 keeps the dot in front of the title line, also after a rebuild.
        titleLayout_->insertWidget(0, dot_, 0, Qt::AlignVCenter);
        dotHex_ = model_.accentHex;
        dotProvider_ = model_.providerID;
    }
    titleLine_->set(model_);
    const QString pillText = qt(model_.stalePill.value_or(std::string()));
    // Drops the pill when it is no longer wanted or its text differs. In the second case the next
    // step builds a new one in the same pass; an unchanged pill is kept.
    if (stalePill_ != nullptr && (!model_.stalePill || stalePill_->text() != pillText)) {
        delete stalePill_;
        stalePill_ = nullptr;
    }
    if (model_.stalePill && stalePill_ == nullptr) {
        // The pill receives a finished colour, resolved from the card's palette at this moment.
        stalePill_ = new Pill(*model_.stalePill, Tokens::Colors::secondaryText(palette()));
        // The position is looked up from the headline, because the indices shift as the dot and
        // the pill come and go.
        titleLayout_->insertWidget(titleLayout_->indexOf(headline_), stalePill_, 0, Qt::AlignVCenter);
    }
    headline_->setValue(qt(model_.headline));
    // The value may be the same while its severity changed, so the repaint is requested explicitly
    // to pick up the new colour.
    headline_->update();
}

void AccountCard::bindDetails() {
    bar_->setVisible(model_.showsBar);
    // The bar gets its values even while hidden, so it holds nothing from an earlier reading when
    // it is shown again.
    bar_->setPercent(model_.usedPercent);
    bar_->setSeverity(model_.severity);
    detail_->setText(qt(model_.detailLine));
    reset_->setVisible(model_.resetText.has_value());
    reset_->setText(qt(model_.resetText.value_or(std::string())));
    // Without an activity there is nothing to pass on, so the row keeps its last content and is
    // hidden below.
    if (model_.activity) {
        activity_->setActivity(*model_.activity);
    }
    activity_->setVisible(model_.activity.has_value());
    projection_->setVisible(model_.projectionLine.has_value());
    projection_->setText(qt(model_.projectionLine.value_or(std::string())));
}

// Rows are reused by window id: each one found is moved from extraRows_ to kept, and those left
// over are deleted. With rows a and b, a reading of c and a creates c, keeps a and deletes b.
void AccountCard::bindExtraWindows() {
    std::map<std::string, ExtraWindowRow*> kept;
    std::vector<ExtraWindowRow*> order;
    for (const NamedWindow& window : model_.extraWindows) {
        if (kept.contains(window.id)) {
            continue; // ids are unique within a reading; a repeat would have no row of its own
        }
        ExtraWindowRow* row = nullptr;
        if (auto found = extraRows_.find(window.id); found != extraRows_.end()) {
            row = found->second;
            row->setWindow(window, inputs_.relativeResets);
            // Taking the entry out marks the row as still in use; otherwise the clean-up below
            // would delete it.
            extraRows_.erase(found);
        } else {
            row = new ExtraWindowRow(window, inputs_.relativeResets);
        }
        kept.emplace(window.id, row);
        order.push_back(row);
    }
    for (auto& [id, row] : extraRows_) {
        delete row;
    }
    // addWidget() appends, so all rows are taken out first and put back in the model's order.
    for (ExtraWindowRow* row : order) {
        extraLayout_->removeWidget(row);
    }
    for (ExtraWindowRow* row : order) {
        extraLayout_->addWidget(row);
    }
    // Until this assignment the old map may still hold pointers to deleted rows, so nothing may
    // read it in between.
    extraRows_ = std::move(kept);
    extraOrder_ = std::move(order);
    // An empty box would still take up its top margin.
    extraBox_->setVisible(!extraOrder_.empty());
}

// The panel is created at the first reading that has windowed spend. Later readings without it
// hide the wrapper but keep the panel for reuse.
void AccountCard::bindSpendPanel() {
    if (!model_.windowedSpend) {
        if (spendLoading_ != nullptr) {
            spendLoading_->hide();
        }
        return;
    }
    // Filled by position, so the values must stay in the order in which SpendPanel::Inputs
    // declares its fields.
    SpendPanel::Inputs panel{*model_.windowedSpend, Tokens::Colors::provider(model_.accentHex),
                             inputs_.state.descriptor.ledgerSide, inputs_.onSelectWindow, inputs_.selectedWindow};
    if (spendPanel_ == nullptr) {
        spendPanel_ = new SpendPanel(std::move(panel));
        // The panel and its wrapper are created together, so a non-null wrapper implies a panel.
        spendLoading_ = new LoadingRedaction(spendPanel_);
        // Placed by looking up the error row, so the panel lands directly above the notices even
        // though it is created after them.
        stack_->insertWidget(stack_->indexOf(errorRow_), spendLoading_);
    } else {
        spendPanel_->setInputs(std::move(panel));
    }
    spendLoading_->setLoading(inputs_.isChangingWindow);
    // Undoes the hiding by an earlier reading that had no windowed spend.
    spendLoading_->show();
}

void AccountCard::bindNotices() {
    errorRow_->setVisible(model_.errorRow.has_value());
    if (model_.errorRow) {
        errorText_->setText(qt(model_.errorRow->text));
        // The title comes from the same errorRow whose action the click handler reads, so the
        // words and the effect agree.
        errorButton_->setText(qt(model_.errorRow->buttonTitle));
    }
    approvalRow_->setVisible(model_.showsKeychainApproval);
}

SpendPanel* AccountCard::spendPanel() const {
    // Both conditions count: the wrapper is null before the first spend and hidden when the
    // current reading has none. isHidden() gives the card's own choice even while the popover is
    // closed.
    return spendLoading_ != nullptr && !spendLoading_->isHidden() ? spendPanel_ : nullptr;
}

ActivityRow* AccountCard::activityRow() const {
    return activity_->isHidden() ? nullptr : activity_;
}

// Copies the pointers in display order. The card owns the rows, and the next setInputs() may
// delete some of them.
std::vector<ExtraWindowRow*> AccountCard::extraWindowRows() const {
    return extraOrder_;
}

QAbstractButton* AccountCard::dashboardButton() const {
    return titleLine_->button();
}

QPushButton* AccountCard::errorButton() const {
    // The row is what gets hidden, not the button, so the test has to be on the row.
    return errorRow_->isHidden() ? nullptr : errorButton_;
}

QPushButton* AccountCard::grantButton() const {
    return approvalRow_->isHidden() ? nullptr : grantButton_;
}

QString AccountCard::headlineText() const {
    return headline_->value();
}

// Called through the headline's colour function. A headline without a severity uses the primary
// text colour.
QColor AccountCard::headlineColor(const QPalette& palette) const {
    if (!model_.headlineSeverity) {
        return Tokens::Colors::primary(palette);
    }
    return Tokens::Colors::severity(detail::tokenFor(*model_.headlineSeverity), palette);
}

// Paints just the card's background; Qt draws the child widgets afterwards, on top of it.
void AccountCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    glassCard(painter, rect(), palette());
}

} // namespace tw
