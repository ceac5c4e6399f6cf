// Accounts pane layout, binding to the model, sheets and the removal question.
#include "Features/Settings/AccountsPane.hpp"

#include "DesignSystem/Alert.hpp"
#include "DesignSystem/Divider.hpp"
#include "DesignSystem/EmptyStateView.hpp"
#include "DesignSystem/GlassButton.hpp"
#include "DesignSystem/SlimScrollBars.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/AccountSheets/AddAccountSheet.hpp"
#include "Features/AccountSheets/EditAccountSheet.hpp"
#include "Features/PopoverView/TagFilterBar.hpp"
#include "Features/Settings/AccountSettingsCard.hpp"
#include "Features/Settings/AccountsPaneModel.hpp"
#include "Foundation/Clock.hpp"
#include "Model/AppModel.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include <set>

namespace tw {

namespace {

// The length is passed along because a string_view need not end in a null byte.
QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A wrapping label that shows at most two lines: text beyond them is cut with an ellipsis at the
// end of the second line, and the whole sentence stays readable as the tooltip.
class TwoLineLabel final : public detail::TokenLabel {
public:
    // The label starts empty, and setFullText() is the way in for text: it keeps the whole
    // sentence in full_, which every later measurement and cut starts from.
    explicit TwoLineLabel(QWidget* parent)
        : TokenLabel(QString(), Tokens::Typography::caption(), Tokens::Colors::secondaryText, parent) {
        setWordWrap(true);
        // Ignored across means the label never asks for its sentence's width, so a long message
        // cannot widen the window; it takes what the bar gives and wraps inside that.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    void setFullText(const QString& text) {
        full_ = text;
        fit();
    }

    // Answering true makes the layout ask heightForWidth(), so the row grows from one line to two
    // when the pane narrows.
    bool hasHeightForWidth() const override { return true; }
    // Measures full_, not the text on show, so that cutting the text does not change the height
    // asked for. With a line spacing of 15, a sentence that wraps to five lines asks for 30, one
    // that fits a line asks for 15, and an empty one asks for 0.
    int heightForWidth(int width) const override {
        const int line = fontMetrics().lineSpacing();
        return full_.isEmpty() ? 0 : std::min(2, lineCount(width)) * line;
    }

protected:
    // The cut depends on the width, so it is worked out afresh once the base class has handled the
    // new size.
    void resizeEvent(QResizeEvent* event) override {
        TokenLabel::resizeEvent(event);
        fit();
    }

private:
    // Lays the sentence out without drawing it, one createLine() per visual line, and counts the
    // lines until the layout reports an invalid one. The width is held to at least 1, since a
    // label may be asked before it has any.
    int lineCount(int width) const {
        QTextLayout layout(full_, font());
        layout.beginLayout();
        int lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1, width));
            ++lines;
        }
        layout.endLayout();
        return lines;
    }

    // Runs again on every resize: a sentence cut at a narrow width that fits once the bar has its
    // width loses the tooltip again.
    void fit() {
        // The tooltip is cleared first and set again only when something was cut off.
        setToolTip(QString());
        const int width = std::max(1, contentsRect().width());
        QTextLayout layout(full_, font());
        layout.beginLayout();
        QString shown;
        int lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++lines;
            if (lines == 2) {
                // Everything from the start of the second line is taken as one run and elided to a
                // single line's width. If the second line starts at character 40, the result is
                // the first 40 characters plus the shortened rest; when the rest fits,
                // elidedText() returns it unchanged and no tooltip is needed.
                const QString rest = full_.mid(line.textStart());
                const QString cut = fontMetrics().elidedText(rest, Qt::ElideRight, width);
                shown = full_.left(line.textStart()) + cut;
                if (cut != rest) {
                    setToolTip(full_);
                }
                break;
            }
        }
        layout.endLayout();
        // With fewer than two lines the loop never fills shown, so the sentence itself is used.
        setText(lines < 2 ? full_ : shown);
    }

    // The uncut sentence; the label's own text may be a shortened copy of it.
    QString full_;
};

} // namespace

// Builds every part first, then connects, then draws once: refresh() uses the widgets without null
// checks, and the signals tell only of later changes. All six signals lead to the same full
// refresh, so no handler has to know what changed.
AccountsPane::AccountsPane(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    buildList(root);
    root->addWidget(new detail::Divider(Qt::Horizontal, this));
    buildFooter(root);

    for (auto signal :
         {&AppModel::statesChanged, &AppModel::configChanged, &AppModel::activeTagChanged,
          &AppModel::showsSampleDataChanged, &AppModel::actionErrorChanged, &AppModel::isRefreshingChanged}) {
        connect(&model_, signal, this, &AccountsPane::refresh);
    }
    refresh();
}

AccountsPane::~AccountsPane() {
    // Sheets and the question belong to the window, not to the pane; a pane that goes away with its
    // section closes what it opened.
    for (QWidget* open : {static_cast<QWidget*>(addSheet_.data()), static_cast<QWidget*>(editSheet_.data()),
                          static_cast<QWidget*>(removalBox_.data())}) {
        if (open != nullptr) {
            // Cut first, because close() makes the dialog emit finished, and its handler would run
            // in a pane that is being destroyed.
            open->disconnect(this);
            open->close();
            // Covers a dialog whose close() did not lead to its deletion; asking for deferred
            // deletion twice does no harm.
            open->deleteLater();
        }
    }
}

// Stacks the empty state, the tag bar with its divider, the scrolling cards and the reorder note
// in one column. All of them are created here whatever the model holds, and refresh() decides
// which are visible.
void AccountsPane::buildList(QVBoxLayout* root) {
    listArea_ = new QWidget(this);
    auto* list = new QVBoxLayout(listArea_);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);

    // The empty state stands in the middle of the list area, at its own height.
    emptyHolder_ = new QWidget(listArea_);
    auto* centred = new QVBoxLayout(emptyHolder_);
    centred->setContentsMargins(24, 0, 24, 0);
    empty_ = new EmptyStateView(
        std::string(AccountsPaneModel::emptyTitle), std::string(AccountsPaneModel::emptyMessage(model_.hasTray())),
        std::string(AccountsPaneModel::addTitle), [this] { openAdd(); }, std::nullopt, emptyHolder_);
    centred->addStretch(1);
    centred->addWidget(empty_);
    centred->addStretch(1);
    // This holder and the scroll area both have stretch 1, but refresh() shows just one of them at
    // a time, so whichever is visible gets the spare height.
    list->addWidget(emptyHolder_, 1);

    tagBar_ = new TagFilterBar(model_, listArea_);
    list->addWidget(tagBar_);
    auto* tagDivider = new detail::Divider(Qt::Horizontal, listArea_);
    tagDivider->setOpacity(0.4);
    tagDivider_ = tagDivider;
    list->addWidget(tagDivider_);

    scroll_ = new QScrollArea(listArea_);
    // The content widget follows the viewport's width, which is what lets the horizontal bar stay
    // off.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll_);
    content->setAutoFillBackground(false);
    cardStack_ = new QVBoxLayout(content);
    cardStack_->setContentsMargins(16, 16, 16, 16);
    cardStack_->setSpacing(8);
    // This stretch must stay the last item: it takes the spare height and keeps a short list of
    // cards at the top. refreshCards() inserts in front of it by index.
    cardStack_->addStretch(1);
    // The content gets its layout before it is handed over, as QScrollArea expects.
    scroll_->setWidget(content);
    detail::SlimScrollBars::apply(*scroll_);
    list->addWidget(scroll_, 1);

    note_ = new detail::TokenLabel(qt(AccountsPaneModel::reorderNote), Tokens::Typography::caption(),
                                   Tokens::Colors::tertiaryText, listArea_);
    note_->setWordWrap(true);
    note_->setContentsMargins(16, 6, 16, 8);
    list->addWidget(note_);

    root->addWidget(listArea_, 1);
}

void AccountsPane::buildFooter(QVBoxLayout* root) {
    // The message takes the bar's whole width on a line of its own above the buttons, so a long
    // sentence keeps its advice instead of being cut between them.
    auto* bar = new QWidget(this);
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    message_ = new TwoLineLabel(bar);
    column->addWidget(message_);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    column->addLayout(row);

    add_ = new QPushButton(qt(AccountsPaneModel::addTitle), bar);
    // In a dialog an auto-default button could be pressed by Enter while the focus is elsewhere.
    add_->setAutoDefault(false);
    glassButton(*add_, true);
    const QImage plus = SymbolTable::image("plus", 12, QColor(Qt::white), SymbolWeight::semibold, devicePixelRatioF());
    add_->setIcon(QIcon(QPixmap::fromImage(plus)));
    add_->setCursor(Qt::PointingHandCursor);
    add_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(add_, &QPushButton::clicked, this, [this] {
        // An earlier action's failure is cleared first, so it does not stay in the footer while a
        // new account is being added.
        model_.setActionError(std::nullopt);
        openAdd();
    });
    row->addWidget(add_, 0, Qt::AlignVCenter);

    // The expanding gap pushes "Refresh all" to the far end of the row.
    row->addItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    refreshAll_ = new QPushButton(qt(AccountsPaneModel::refreshAllTitle), bar);
    refreshAll_->setAutoDefault(false);
    glassButton(*refreshAll_, false);
    refreshAll_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(refreshAll_, &QPushButton::clicked, this, [this] { model_.refresh(true); });
    row->addWidget(refreshAll_, 0, Qt::AlignVCenter);
    // The two footer buttons stand at one height, whatever their styles ask for.
    const int height = std::max(add_->sizeHint().height(), refreshAll_->sizeHint().height());
    // The size hints are read after styling and after the icon is set. With hints of 28 and 32,
    // both buttons become 32 high.
    add_->setFixedHeight(height);
    refreshAll_->setFixedHeight(height);
    root->addWidget(bar);
}

// The sheets are held as QDialog pointers so that the header needs no sheet types; the cast brings
// the real type back and gives null when no sheet is open.
AddAccountSheet* AccountsPane::addSheet() const {
    return qobject_cast<AddAccountSheet*>(addSheet_.data());
}

EditAccountSheet* AccountsPane::editSheet() const {
    return qobject_cast<EditAccountSheet*>(editSheet_.data());
}

Alert* AccountsPane::removalBox() const {
    return qobject_cast<Alert*>(removalBox_.data());
}

QLabel* AccountsPane::footerMessage() const {
    return message_;
}

// Redraws the whole pane from the model. It runs for any of the connected signals, often with
// nothing relevant changed, so each step must give the same result when repeated.
void AccountsPane::refresh() {
    // Looks at all accounts, not the filtered ones: a tag filter that matches nothing leaves an
    // empty list on show, not the invitation to add a first account.
    const bool none = model_.states().empty();
    emptyHolder_->setVisible(none);
    const bool tags = !none && !model_.config().allTags().empty();
    tagBar_->setVisible(tags);
    tagDivider_->setVisible(tags);
    scroll_->setVisible(!none);
    note_->setVisible(!none && model_.activeTag().has_value());
    refreshCards();
    refreshFooter();
}

// Returns the account's card, building it on first use. Reusing the widget across refreshes keeps
// whatever state it holds, and new data reaches it through setInputs(). The content widget owns
// the cards as their Qt parent; cards_ is only an index and must drop an entry when its card is
// deleted.
AccountSettingsCard* AccountsPane::cardFor(const UUID& id) {
    if (auto found = cards_.find(id); found != cards_.end()) {
        return found->second;
    }
    AccountSettingsCard::Callbacks callbacks;
    // The callbacks capture the id and not the account's state, which would be out of date after
    // the next refresh.
    callbacks.onToggleEnabled = [this, id](bool on) {
        // Only the enabled flag is set, on the account the model passes in, so the account's other
        // settings are not overwritten from the card's copy.
        model_.updateAccount(id, [on](AccountConfig& account) { account.enabled = on; });
    };
    callbacks.onEdit = [this, id] {
        if (AccountSettingsCard* card = cards_.at(id)) {
            // The state is read from the card at the moment of the click, so the sheet opens on
            // what the last refresh delivered.
            openEdit(card->inputs().state);
        }
    };
    callbacks.onRemove = [this, id] { askToRemove(cards_.at(id)->inputs().state); };
    callbacks.onRefresh = [this, id] { model_.refreshAccount(id); };
    callbacks.moveUp = [this, id] { move(id, true); };
    callbacks.moveDown = [this, id] { move(id, false); };
    auto* card = new AccountSettingsCard(std::move(callbacks), scroll_->widget());
    cards_.emplace(id, card);
    return card;
}

// Works in two passes: first every account on show gets its card, fresh inputs and its place; then
// the cards that were not touched are dropped. An account hidden by the filter loses its card too
// and gets a new one when it returns.
void AccountsPane::refreshCards() {
    const std::vector<AccountState> shown = model_.filtered(model_.states());
    // The count is of the whole list while index runs over the filtered one. They disagree only
    // under a filter, and then reorderControls() offers no moves at all.
    const std::size_t count = model_.states().size();
    const bool filtering = model_.activeTag().has_value();
    // Read once, so that all cards measure their ages from the same moment.
    const Date now = Clock::now();

    std::set<UUID> keep;
    for (std::size_t index = 0; index < shown.size(); ++index) {
        const AccountState& state = shown[index];
        keep.insert(state.id());
        AccountSettingsCard* card = cardFor(state.id());
        AccountSettingsCard::Inputs inputs;
        inputs.state = state;
        inputs.stale = model_.isStale(state);
        inputs.showsTags = true;
        inputs.reorder = AccountsPaneModel::reorderControls(index, count, filtering);
        inputs.now = now;
        inputs.hasTray = model_.hasTray();
        card->setInputs(std::move(inputs));
        // Cards stand in list order, before the closing stretch.
        cardStack_->removeWidget(card);
        // Taking the card out before inserting it keeps the indices right. From A, B, C to the
        // order C, A, B: step 0 lifts C to the front, and the next two steps put A and B back
        // where they already are.
        cardStack_->insertWidget(static_cast<int>(index), card);
        card->setVisible(true);
    }
    for (auto entry = cards_.begin(); entry != cards_.end();) {
        if (keep.count(entry->first) == 0) {
            cardStack_->removeWidget(entry->second);
            // Deletion waits for the event loop, because this refresh may have been started from
            // inside one of the card's own callbacks.
            entry->second->deleteLater();
            // erase() returns the next entry; stepping on from the erased one would be invalid.
            entry = cards_.erase(entry);
        } else {
            ++entry;
        }
    }
}

void AccountsPane::refreshFooter() {
    add_->setEnabled(!model_.showsSampleData());
    refreshAll_->setEnabled(!model_.isRefreshing());
    const std::optional<AccountsPaneModel::Message> message =
        AccountsPaneModel::footerMessage(model_.showsSampleData(), model_.actionError());
    // The cast holds because buildFooter() creates message_ as a TwoLineLabel; anyone changing
    // that must change this line too.
    auto* line = static_cast<TwoLineLabel*>(message_);
    footerText_ = message ? QString::fromStdString(message->text) : QString();
    // Both branches are wrapped in ColorRole because a lambda and a colour function have no common
    // type of their own.
    line->setColorRole(message && message->isError
                           ? detail::TokenLabel::ColorRole([](const QPalette&) { return Tokens::Colors::error(); })
                           : detail::TokenLabel::ColorRole(Tokens::Colors::secondaryText));
    line->setFullText(footerText_);
    // A hidden label takes no room in the column, so the bar shrinks to its buttons when there is
    // nothing to say.
    line->setVisible(message.has_value());
}

// Walks the layout and not cards_, which is sorted by id. The closing stretch has no widget, so
// the cast gives null and it is skipped.
std::vector<AccountSettingsCard*> AccountsPane::cards() const {
    std::vector<AccountSettingsCard*> out;
    for (int index = 0; index < cardStack_->count(); ++index) {
        if (auto* card = qobject_cast<AccountSettingsCard*>(cardStack_->itemAt(index)->widget())) {
            out.push_back(card);
        }
    }
    return out;
}

// Finds the account's present place by id at the time of the click. With A, B, C, moving C up asks
// the model to place C before B, giving A, C, B. An id no longer in the list, or a move past
// either end, does nothing.
void AccountsPane::move(const UUID& id, bool up) {
    // Moves are offered only on the whole list, so the place on show is the place in the list.
    if (model_.activeTag()) {
        return;
    }
    const std::vector<AccountState>& states = model_.states();
    for (std::size_t index = 0; index < states.size(); ++index) {
        if (states[index].id() != id) {
            continue;
        }
        if (const auto wanted = AccountsPaneModel::move(states, index, up)) {
            model_.moveAccounts({wanted->account}, wanted->anchor, wanted->placement);
        }
        return;
    }
}

// At most one add sheet exists: a second request brings the open one to the front and keeps what
// was typed in it.
void AccountsPane::openAdd() {
    if (addSheet_) {
        addSheet_->raise();
        return;
    }
    auto* sheet = new AddAccountSheet(model_, std::nullopt, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Cleared as soon as the sheet finishes, so showingAdd() turns false without waiting for the
    // sheet to be deleted.
    connect(sheet, &QDialog::finished, this, [this] { addSheet_ = nullptr; });
    addSheet_ = sheet;
    // open() returns at once, so the code after it must not expect an answer.
    sheet->open();
}

// Unlike the add sheet, an open edit sheet is replaced, since the request may be for a different
// account.
void AccountsPane::openEdit(const AccountState& state) {
    if (editSheet_) {
        // Without this, closing the old sheet would run its handler and reset the fields that are
        // set for the new one below.
        editSheet_->disconnect(this);
        editSheet_->close();
    }
    editing_ = state;
    auto* sheet = new EditAccountSheet(model_, state, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this] {
        editSheet_ = nullptr;
        editing_.reset();
    });
    editSheet_ = sheet;
    sheet->open();
}

void AccountsPane::askToRemove(const AccountState& state) {
    // Set before the check for an open box, so one box always asks about the latest account: its
    // title is changed and its answer then applies to that account.
    confirmingRemoval_ = state;
    if (removalBox_) {
        removalBox()->setText(QString::fromStdString(AccountsPaneModel::removalTitle(state.account.label)));
        removalBox_->raise();
        return;
    }
    auto* box = new Alert(window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setText(QString::fromStdString(AccountsPaneModel::removalTitle(state.account.label)));
    box->setInformativeText(qt(AccountsPaneModel::removeMessage));
    QPushButton* cancel = box->addButton(qt(AccountsPaneModel::cancelButton), Alert::Role::cancel);
    QPushButton* remove = box->addButton(qt(AccountsPaneModel::removeButton), Alert::Role::destructive);
    // Enter and Escape both land on "Cancel"; removing takes a deliberate press.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The box reports the pressed button before it closes itself.
    connect(box, &Alert::buttonClicked, this, [this, remove](QAbstractButton* pressed) {
        if (pressed == remove) {
            confirmRemoval();
        } else {
            cancelRemoval();
        }
    });
    // Any other way of closing the question (the window's close button) is a "Cancel" too.
    connect(box, &QDialog::finished, this, [this] {
        removalBox_ = nullptr;
        confirmingRemoval_.reset();
    });
    removalBox_ = box;
    box->open();
}

void AccountsPane::confirmRemoval() {
    // The account is taken out first, so closing the box cannot lose it, and a second call finds
    // nothing left to remove.
    const std::optional<AccountState> taken = std::exchange(confirmingRemoval_, std::nullopt);
    if (removalBox_) {
        // Stops the closing box from calling back into the pane; the pointer is cleared by hand
        // instead.
        removalBox_->disconnect(this);
        removalBox_->close();
        removalBox_ = nullptr;
    }
    if (taken) {
        model_.removeAccount(taken->id());
    }
}

// Forgets the account and closes the box without touching the model; it also works when no box is
// open.
void AccountsPane::cancelRemoval() {
    confirmingRemoval_.reset();
    if (removalBox_) {
        removalBox_->disconnect(this);
        removalBox_->close();
        removalBox_ = nullptr;
    }
}

} // namespace tw
