// The edit sheet's tag editor.
#include "Features/AccountSheets/TagEditor.hpp"

#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/AccountSheets/SheetParts.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

using detail::qtText;

namespace {

// A capsule in the primary colour at a faint opacity behind a tag.
class Chip final : public QWidget {
public:
    // Adding both widgets to the layout makes them children of the chip, so the chip takes over
    // the remove button it is handed and deleting the chip deletes both.
    Chip(const std::string& tag, QPushButton* remove) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 2, 8, 2);
        row->setSpacing(3);
        row->addWidget(new detail::TokenLabel(qtText(tag), Tokens::Typography::caption(), Tokens::Colors::primary));
        row->addWidget(remove);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Tokens::Colors::withOpacity(Tokens::Colors::primary(palette()), 0.08));
        // Half a pixel of inset keeps the antialiased edge inside the widget. The radius is half
        // the box height, so the ends are semicircles: a chip 20 pixels high gets a 19 pixel box
        // and a radius of 9.5.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
};

// The button comes back without a parent, so the caller has to put it in a layout that gives it
// one.
QPushButton* plainButton() {
    auto* button = new QPushButton;
    button->setFlat(true);
    // Inside a dialog a push button is auto-default, and would take over Return as soon as it had
    // the focus.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; background: transparent; }"));
    return button;
}

} // namespace

// The form is kept by reference and edited in place, so it must outlive the editor. The two
// container widgets are initialised before the row layouts that are constructed on them.
TagEditor::TagEditor(detail::EditAccountForm& form, std::function<AppConfig()> config, QWidget* parent)
    : QWidget(parent)
    , form_(form)
    , config_(std::move(config))
    , chips_(new QWidget)
    , chipRow_(new QHBoxLayout(chips_))
    , input_(detail::plainInput(QStringLiteral("Add a tag, then press return")))
    , add_(detail::sheetButton(QStringLiteral("Add")))
    , suggestions_(new QWidget)
    , suggestionRow_(new QHBoxLayout(suggestions_)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(static_cast<int>(Tokens::Space::small));
    chipRow_->setContentsMargins(0, 0, 0, 0);
    chipRow_->setSpacing(static_cast<int>(Tokens::Space::tight));
    stack->addWidget(chips_);

    auto* inputRow = new QHBoxLayout;
    inputRow->setSpacing(static_cast<int>(Tokens::Space::small));
    inputRow->addWidget(input_, 1);
    add_->setFont(Tokens::Typography::caption());
    inputRow->addWidget(add_);
    stack->addLayout(inputRow);

    suggestionRow_->setContentsMargins(0, 0, 0, 0);
    suggestionRow_->setSpacing(static_cast<int>(Tokens::Space::tight));
    stack->addWidget(suggestions_);

    input_->installEventFilter(this);
    // textChanged also fires for setText(), so the form's pending text follows the field both when
    // the user types and when addTag() writes the field back.
    connect(input_, &QLineEdit::textChanged, this, [this](const QString& text) {
        form_.newTag = text.toStdString();
        add_->setEnabled(form_.canAddTag());
    });
    connect(add_, &QPushButton::clicked, this, &TagEditor::addTag);
    // No text change has fired yet, so this first redraw also sets the initial enabled state of
    // the Add button.
    refresh();
}

bool TagEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the keypad.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Taken here, so the dialog never sees it and its default button stays unpressed.
            addTag();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Return gets here even while the Add button is disabled, so the form decides what becomes of the
// text. The field is then set to whatever the form left in newTag, and edited() is emitted in
// either case.
void TagEditor::addTag() {
    form_.addTag();
    input_->setText(qtText(form_.newTag));
    refresh();
    Q_EMIT edited();
}

void TagEditor::clear(QHBoxLayout* row) {
    // takeAt(0) gives null once the row is empty. The trailing stretch is an item without a
    // widget, so it is only deleted as an item.
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            // Deletion has to wait for the event loop: refresh() also runs from the click of a
            // button in this very row, and deleting it at once would destroy the sender in the
            // middle of its signal. Hiding it first takes it off screen meanwhile.
            widget->deleteLater();
        }
        // takeAt() hands the item over to the caller, and deleting a layout item leaves its widget
        // alone.
        delete item;
    }
}

void TagEditor::refresh() {
    clear(chipRow_);
    const QColor mark = Tokens::Colors::tertiaryText(palette());
    for (const std::string& tag : form_.tags) {
        QPushButton* remove = plainButton();
        remove->setIcon(
            QIcon(QPixmap::fromImage(SymbolTable::image("xmark.circle.fill", 9, mark, SymbolWeight::regular, 2.0))));
        remove->setIconSize(QSize(11, 11));
        remove->setAccessibleName(QStringLiteral("Remove ") + qtText(tag));
        // The tag is captured by value because removeTag() changes the list that the loop variable
        // refers to, and the handler runs long after the loop is over.
        connect(remove, &QPushButton::clicked, this, [this, tag] {
            form_.removeTag(tag);
            refresh();
            Q_EMIT edited();
        });
        chipRow_->addWidget(new Chip(tag, remove));
    }
    chipRow_->addStretch(1);
    // A hidden widget takes no room in the stack, so an empty row leaves no gap above the input.
    chips_->setVisible(!form_.tags.empty());

    clear(suggestionRow_);
    // The suggestions depend on the form's tags as well as the configuration, so they are rebuilt
    // whenever the chips are.
    const std::vector<std::string> suggested = form_.suggestedTags(config_());
    if (!suggested.empty()) {
        suggestionRow_->addWidget(detail::caption(QStringLiteral("Existing:"), Tokens::Colors::tertiaryText, false));
    }
    for (const std::string& tag : suggested) {
        QPushButton* button = plainButton();
        button->setText(qtText(tag));
        button->setFont(Tokens::Typography::caption());
        button->setStyleSheet(button->styleSheet() + QStringLiteral(" QPushButton { color: palette(highlight); }"));
        connect(button, &QPushButton::clicked, this, [this, tag] {
            // The tag goes straight into the list and not through newTag, so text half typed in
            // the input survives the click.
            form_.tags.push_back(tag);
            refresh();
            Q_EMIT edited();
        });
        suggestionRow_->addWidget(button);
    }
    suggestionRow_->addStretch(1);
    suggestions_->setVisible(!suggested.empty());
    // The tags may have changed while the text did not, so textChanged alone would leave this
    // state stale.
    add_->setEnabled(form_.canAddTag());
}

std::vector<QPushButton*> TagEditor::chipButtons() const {
    std::vector<QPushButton*> buttons;
    for (int i = 0; i < chipRow_->count(); ++i) {
        // The stretch at the end of the row has no widget and is skipped, so the result follows
        // the order of the form's tags.
        if (QWidget* chip = chipRow_->itemAt(i)->widget()) {
            if (auto* button = chip->findChild<QPushButton*>()) {
                buttons.push_back(button);
            }
        }
    }
    return buttons;
}

std::vector<QPushButton*> TagEditor::suggestionButtons() const {
    std::vector<QPushButton*> buttons;
    for (int i = 0; i < suggestionRow_->count(); ++i) {
        // The cast lets only push buttons through; for the stretch the widget is null, and casting
        // null gives null.
        if (auto* button = qobject_cast<QPushButton*>(suggestionRow_->itemAt(i)->widget())) {
            buttons.push_back(button);
        }
    }
    return buttons;
}

} // namespace tw
