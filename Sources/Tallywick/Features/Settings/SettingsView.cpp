// The settings stand-in: a title, the accounts it will manage and the pane it was asked to open on.
#include "Features/Settings/SettingsView.hpp"

#include "App/AppModel.hpp"
#include "Foundation/Environment.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace tw {

SettingsView::SettingsView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , openingSection_(value(processEnvironment(), "TALLYWICK_OPEN_SECTION").value_or("")) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    auto* title = new QLabel(QStringLiteral("Settings"), this);
    QFont font = title->font();
    font.setPixelSize(20);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    auto* accounts = new QLabel(this);
    accounts->setTextFormat(Qt::PlainText);
    accounts->setText(QStringLiteral("%1 accounts").arg(model_.states().size()));
    layout->addWidget(accounts);
    if (!openingSection_.empty()) {
        auto* section = new QLabel(this);
        section->setTextFormat(Qt::PlainText);
        section->setText(QString::fromStdString("Section: " + openingSection_));
        layout->addWidget(section);
    }
    layout->addStretch(1);
}

SettingsView::~SettingsView() = default;

} // namespace tw
