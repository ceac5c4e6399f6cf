// The list of choices and the chosen id.
#include "WidgetSettingsDialog.hpp"

#include "Support/Widget/WidgetIntents.hpp"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tw {
namespace {

// Fills one combo box with the choices a widget kind offers, showing a readable title and storing
// the entity's id as item data. The constructor fills the list first, then selects the current id,
// and last lays out the dialog, since both later steps depend on what the list holds. choice()
// reads the id back from the selected item, so labels can change without affecting what is saved.
QString text(const std::string& value) {
    return QString::fromStdString(value);
}

} // namespace

WidgetSettingsDialog::WidgetSettingsDialog(WidgetKind::Id kind, const std::optional<std::string>& current,
                                           const std::optional<std::filesystem::path>& snapshotFile, QWidget* parent)
    : QDialog(parent)
    , choices_(new QComboBox) {
    const WidgetKind& entry = WidgetKind::of(kind);
    setWindowTitle(QString::fromUtf8(entry.displayName.data(), static_cast<qsizetype>(entry.displayName.size())));
    QString title;
    switch (entry.configuration) {
    case WidgetConfiguration::tag:
        title = QString::fromLatin1(LedgerIntent::parameterTitle);
        // Added without item data, which choice() reports as no tag.
        choices_->addItem(QStringLiteral("All accounts"));
        for (const TagEntity& tag : TagQuery{snapshotFile}.suggestedEntities()) {
            choices_->addItem(text(tag.title()), text(tag.id));
        }
        // A chosen tag that no account carries any more stays chosen.
        if (current && choices_->findData(text(*current)) < 0) {
            // The id doubles as the label, since the snapshot no longer supplies a title for it.
            choices_->addItem(text(*current), text(*current));
        }
        break;
    case WidgetConfiguration::account:
        title = QString::fromLatin1(AccountIntent::parameterTitle);
        for (const AccountEntity& account : AccountQuery{snapshotFile}.suggestedEntities()) {
            choices_->addItem(text(account.choiceTitle()), text(account.id));
        }
        break;
    case WidgetConfiguration::figure:
        title = QString::fromLatin1(FigureIntent::parameterTitle);
        for (const FigureEntity& figure : FigureQuery{snapshotFile}.suggestedEntities()) {
            // Both texts go into a single arg() call, so a "%2" inside a figure's title is not
            // taken for a placeholder.
            choices_->addItem(QStringLiteral("%1 \u2014 %2").arg(text(figure.title), text(figure.subtitle())),
                              text(figure.id));
        }
        break;
    case WidgetConfiguration::none:
        break;
    }
    if (current) {
        // An id that is not in the list leaves the selection on the first item, which Qt selects
        // when it is added to an empty box.
        if (const int at = choices_->findData(text(*current)); at >= 0) {
            choices_->setCurrentIndex(at);
        }
    }
    auto* form = new QFormLayout;
    form->addRow(title, choices_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    // Tag widgets do not get here, as their list holds at least "All accounts".
    if (choices_->count() == 0) {
        choices_->setEnabled(false);
        auto* hint = new QLabel(QStringLiteral("Open Tallywick to list your accounts here."));
        hint->setTextFormat(Qt::PlainText);
        layout->addWidget(hint);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

std::optional<std::string> WidgetSettingsDialog::choice() const {
    const QVariant data = choices_->currentData();
    // An empty list yields an invalid value too, so it is covered by the same test as the item
    // without data.
    if (!data.isValid() || data.toString().isEmpty()) {
        return std::nullopt;
    }
    return data.toString().toStdString();
}

} // namespace tw
