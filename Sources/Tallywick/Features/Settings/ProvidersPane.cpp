// The providers pane: filter bar, chips, sections and cards, filtered by hiding.
#include "Features/Settings/ProvidersPane.hpp"

#include "DesignSystem/Divider.hpp"
#include "DesignSystem/FlowLayout.hpp"
#include "DesignSystem/SlimScrollBars.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/AccountSheets/AddAccountSheet.hpp"
#include "Features/Settings/ProviderCard.hpp"
#include "Features/Settings/ProviderFilterChip.hpp"
#include "Features/Settings/ProvidersPaneModel.hpp"
#include "Foundation/URL.hpp"
#include "Model/AppModel.hpp"
#include "OpenExternalURL.hpp"
#include "Providers/ProviderManifest.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QDialog>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw {

namespace {

using Model = ProvidersPaneModel;

// A symbol at a fixed size in the tertiary text colour, following the palette.
class Glyph : public QWidget {
public:
    // The box size is rounded up to whole pixels so that a fractional symbol box is not cut off: a
    // box of 13.2 would give a 14 by 14 widget. The size is fixed, so the surrounding layout can
    // neither stretch nor squeeze the symbol.
    Glyph(std::string name, double size, QWidget* parent)
        : QWidget(parent)
        , name_(std::move(name))
        , size_(size) {
        const int side = static_cast<int>(std::ceil(SymbolTable::boxSize(size_)));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The colour and the pixel ratio are read on each paint, so a palette change or a move to
        // a denser screen takes effect at the next repaint. The image is then scaled into the
        // widget's logical rectangle, whatever its pixel count.
        const QImage image = SymbolTable::image(name_, size_, Tokens::Colors::tertiaryText(palette()),
                                                SymbolWeight::regular, devicePixelRatioF());
        painter.drawImage(QRectF(rect()), image);
    }

private:
    std::string name_;
    double size_;
};

// The search row's rounded ground.
class SearchGround : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, Tokens::Colors::cardBackground(palette()));
    }
};

QIcon clearIcon(const QPalette& palette) {
    return QIcon(QPixmap::fromImage(
        SymbolTable::image("xmark.circle.fill", 11, Tokens::Colors::tertiaryText(palette), SymbolWeight::regular, 2)));
}

// An address that does not parse as a URL is dropped silently; the card that asked gets no answer
// either way.
void openSafely(const std::string& address) {
    if (const std::optional<URL> url = URL::make(address)) {
        openExternalURL(*url);
    }
}

QDialog* makeAddSheet(AppModel& model, ProviderID provider, QWidget* parent) {
    return new AddAccountSheet(model, provider, parent);
}

} // namespace

// Delegates to the constructor below with the full catalogue, the external opener and the real
// add-account sheet, so both ways of creating the pane share one setup path.
ProvidersPane::ProvidersPane(AppModel& model, QWidget* parent)
    : ProvidersPane(model, ProviderManifest::all(), &openSafely, &makeAddSheet, parent) {}

// `model` is kept as a reference and must outlive the pane. The catalogue is moved in and never
// changed afterwards, which is what lets cards, chips and filter results refer to providers by
// position.
ProvidersPane::ProvidersPane(AppModel& model, std::vector<ProviderDescriptor> catalogue, OpenLink openLink,
                             MakeSheet makeSheet, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , catalogue_(std::move(catalogue))
    , openLink_(std::move(openLink))
    , makeSheet_(std::move(makeSheet)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildFilterBar());
    auto* divider = new detail::Divider(Qt::Horizontal, this);
    // The effect fades this one divider to 40 percent without touching its colour; the divider
    // owns the effect from `setGraphicsEffect` on.
    auto* faded = new QGraphicsOpacityEffect(divider);
    faded->setOpacity(0.4);
    divider->setGraphicsEffect(faded);
    outer->addWidget(divider);
    outer->addWidget(buildList(), 1);

    connect(&model_, &AppModel::statesChanged, this, &ProvidersPane::refreshCounts);
    // Both calls need the finished widgets: `refreshCounts` walks the cards, and `applyFilter`
    // uses the search row's clear button, the chips, the count label and the list. They must
    // therefore stay after `buildFilterBar` and `buildList`.
    refreshCounts();
    applyFilter();
}

ProvidersPane::~ProvidersPane() = default;

std::string ProvidersPane::meterLine(const ProviderDescriptor& descriptor) {
    return Model::meterLine(descriptor);
}

QWidget* ProvidersPane::buildFilterBar() {
    auto* bar = new QWidget(this);
    auto* stack = new QVBoxLayout(bar);
    stack->setContentsMargins(16, 12, 16, 8);
    stack->setSpacing(8);

    auto* ground = new SearchGround(bar);
    auto* row = new QHBoxLayout(ground);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);
    row->addWidget(new Glyph("magnifyingglass", 11, ground));
    search_ = new QLineEdit(ground);
    search_->setFrame(false);
    search_->setFont(Tokens::Typography::body());
    search_->setPlaceholderText(QString::fromUtf8(Model::searchPlaceholder));
    search_->setAttribute(Qt::WA_MacShowFocusRect, false);
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // `textEdited` fires for the user's typing but not for `setText`, so when `setQuery` writes to
    // the field it does not call itself again.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { setQuery(text.toStdString()); });
    row->addWidget(search_, 1);
    clear_ = new QToolButton(ground);
    clear_->setAutoRaise(true);
    clear_->setIcon(clearIcon(palette()));
    clear_->setIconSize(QSize(11, 11));
    clear_->setCursor(Qt::ArrowCursor);
    clear_->setToolTip(QStringLiteral("Clear"));
    clear_->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    connect(clear_, &QToolButton::clicked, this, [this] { setQuery(""); });
    row->addWidget(clear_);
    stack->addWidget(ground);

    // The chips wrap onto a second line rather than run past the edge, so every group, the
    // "Listed only" one at the end included, stays whole and within reach.
    auto* chipRow = new QWidget(bar);
    chipRow->setObjectName(QStringLiteral("providerChips"));
    chipRow->setAutoFillBackground(false);
    auto* chips = new detail::FlowLayout(chipRow, 4, 4);
    chips->setContentsMargins(1, 0, 1, 0);
    // The chips are built once, from the whole catalogue. Later changes of group only flip their
    // active state in `applyFilter`.
    for (const Model::Chip& chip : Model::chips(catalogue_, group_)) {
        auto* button = new ProviderFilterChip(QString::fromStdString(chip.title), chip.active, chipRow);
        // The chip is captured by copy because the loop variable is gone by the time of a click,
        // whereas `group_` is read through `this` at that moment. The copy's `active` flag may be
        // out of date by then, but `afterClick` looks only at its group id.
        connect(button, &QAbstractButton::clicked, this, [this, chip] { setGroup(Model::afterClick(chip, group_)); });
        if (chip.groupID == Model::listedOnlyChipID) {
            // The length is passed along because a string view does not promise a terminating
            // zero.
            button->setToolTip(QString::fromUtf8(ProviderCoverage::listedOnlyNote.data(),
                                                 static_cast<qsizetype>(ProviderCoverage::listedOnlyNote.size())));
        }
        // `chips_` and `chipGroups_` run in parallel: `applyFilter` pairs them by index, so every
        // chip needs an entry in both, "All" included with its empty group.
        chips_.push_back(button);
        chipGroups_.push_back(chip.groupID);
        chips->addWidget(button);
    }
    stack->addWidget(chipRow);

    count_ = new detail::TokenLabel(QString(), Tokens::Typography::caption(), Tokens::Colors::tertiaryText, bar);
    stack->addWidget(count_);
    return bar;
}

QWidget* ProvidersPane::buildList() {
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so cards and wrapped text adapt to the window;
    // with the horizontal bar switched off, overflow at the side could not be scrolled to with a
    // bar.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll_);
    content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);

    // Sections in the order of the groups present in the whole catalogue, each card under its group.
    cards_.assign(catalogue_.size(), nullptr);
    const std::vector<size_t> everything = Model::matches(catalogue_, std::nullopt, "");
    // The grouping used here is the same one `applyFilter` uses later, so a filtered section finds
    // its header by group id and its cards by position. Layout order is settled here for good;
    // filtering never moves a card.
    for (const Model::Section& section : Model::sections(catalogue_, everything)) {
        auto* header = new QWidget(content);
        auto* headerStack = new QVBoxLayout(header);
        headerStack->setContentsMargins(0, 8, 0, 0);
        headerStack->setSpacing(1);
        headerStack->addWidget(new detail::TokenLabel(QString::fromStdString(section.group.title),
                                                      Tokens::Typography::title(), Tokens::Colors::primary, header));
        headerStack->addWidget(new detail::TokenLabel(QString::fromStdString(section.group.blurb),
                                                      Tokens::Typography::caption(), Tokens::Colors::tertiaryText,
                                                      header));
        headers_.push_back(header);
        headerGroups_.push_back(section.group.id);
        stack->addWidget(header);
        for (const size_t index : section.items) {
            // The id is copied for the callback, which runs long after this iteration has ended.
            const ProviderID id = catalogue_[index].id;
            auto* card = new ProviderCard(
                catalogue_[index], [this, id] { add(id); }, openLink_, content);
            cards_[index] = card;
            stack->addWidget(card);
        }
    }
    empty_ = new detail::TokenLabel(QString::fromUtf8(Model::nothingMatches), Tokens::Typography::caption(),
                                    Tokens::Colors::tertiaryText, content);
    empty_->setContentsMargins(0, 16, 0, 0);
    empty_->setWordWrap(true);
    stack->addWidget(empty_);
    // Takes up the spare height, so that a few remaining cards stay at the top instead of
    // spreading over the viewport.
    stack->addStretch(1);
    // Called once the layout is in place, since a scroll area needs the content's layout to size
    // it; the scroll area owns the content from here on.
    scroll_->setWidget(content);
    detail::SlimScrollBars::apply(*scroll_);
    return scroll_;
}

// Typing, the clear button and outside callers all come through here. An unchanged query returns
// early and leaves the widgets alone.
void ProvidersPane::setQuery(const std::string& query) {
    if (query == query_) {
        return;
    }
    query_ = query;
    // After typing, the field already holds this text. Setting it again would throw the cursor to
    // the end in the middle of an edit, so only a query from elsewhere, such as the clear
    // button's, is written back.
    if (search_->text().toStdString() != query_) {
        search_->setText(QString::fromStdString(query_));
    }
    applyFilter();
}

void ProvidersPane::setGroup(const std::optional<std::string>& group) {
    group_ = group;
    applyFilter();
}

void ProvidersPane::add(ProviderID provider) {
    // One sheet at a time: a second request while a sheet is shown is ignored and leaves `adding_`
    // at the first provider. A pane given an empty sheet maker ignores every request.
    if (sheet_.shown() || !makeSheet_) {
        return;
    }
    adding_ = provider;
    QDialog* sheet = makeSheet_(model_, provider, this);
    // A maker may decline by returning null; `adding_` is then cleared again, so the pane does not
    // claim that an account is being added.
    if (!sheet) {
        adding_.reset();
        return;
    }
    // The dialog frees itself once closed, so nothing here deletes it.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    // Accepting and cancelling both end in `finished`, so `adding_` is cleared whichever way the
    // sheet closes. The connection is made before `open`, so no result can slip past it.
    connect(sheet, &QDialog::finished, this, [this] { adding_.reset(); });
    sheet_.hold(sheet);
    // `open` returns at once rather than waiting for the result, which is why the cleanup hangs on
    // the signal above.
    sheet->open();
}

// Brings every part that depends on the query or the group into line with them: cards, headers,
// empty label, count, clear button and chips. Anything that changes `query_` or `group_` has to
// call it afterwards.
void ProvidersPane::applyFilter() {
    const std::vector<size_t> matched = Model::matches(catalogue_, group_, query_);
    const std::vector<Model::Section> sections = Model::sections(catalogue_, matched);

    // Visibility by catalogue position: with five providers and sections holding 1 and 4, only
    // those two flags are set and the other cards are hidden.
    std::vector<bool> shown(catalogue_.size(), false);
    for (const Model::Section& section : sections) {
        for (const size_t index : section.items) {
            shown[index] = true;
        }
    }
    for (size_t i = 0; i < cards_.size(); ++i) {
        if (cards_[i]) {
            cards_[i]->setVisible(shown[i]);
        }
    }
    for (size_t i = 0; i < headers_.size(); ++i) {
        // `sections` leaves out groups without a match, so a header whose group is missing from
        // the result is hidden along with its cards.
        const bool present = std::any_of(sections.begin(), sections.end(),
                                         [&](const Model::Section& s) { return s.group.id == headerGroups_[i]; });
        headers_[i]->setVisible(present);
    }
    empty_->setVisible(sections.empty());

    const std::optional<std::string> count = Model::countLine(query_, group_, matched.size(), catalogue_.size());
    count_->setVisible(count.has_value());
    count_->setText(QString::fromStdString(count.value_or("")));
    clear_->setVisible(!query_.empty());
    for (size_t i = 0; i < chips_.size(); ++i) {
        // Two empty optionals compare equal, so "All" lights up exactly when no group is chosen.
        chips_[i]->setActive(chipGroups_[i] == group_);
    }
}

// Runs at construction and on each `statesChanged`. Hidden cards are updated too, so a card that a
// later filter brings back already has the right count.
void ProvidersPane::refreshCounts() {
    for (size_t i = 0; i < cards_.size(); ++i) {
        if (cards_[i]) {
            cards_[i]->setAccountCount(Model::accountCountText(model_.states(), catalogue_[i].id));
        }
    }
}

} // namespace tw
