// A plain stand-in for the popover's root view, enough for the tray to open something real: the
// filtered accounts with their status texts, the three footer buttons and a height report. The full
// view (cards, tabs, boards, tag bar) replaces this file.
#include "Features/PopoverView/PopoverView.hpp"

#include "App/AppModel.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tw {

namespace {

void fillAccounts(QWidget& list, AppModel& model) {
    auto* layout = static_cast<QVBoxLayout*>(list.layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const DisplaySettings& display = model.config().display;
    const std::vector<AccountState> states = model.filtered(model.menuBarStates());
    if (states.empty()) {
        auto* empty = new QLabel(QStringLiteral("No accounts yet"), &list);
        layout->addWidget(empty);
        return;
    }
    for (const AccountState& state : states) {
        auto* row = new QLabel(&list);
        row->setObjectName(QStringLiteral("accountRow"));
        // Labels and texts come from the user's configuration and providers: never read as markup.
        row->setTextFormat(Qt::PlainText);
        std::string text = state.account.label + "  " + state.statusText(display.statusItemStyle, false);
        if (state.errorMessage && !state.snapshot) {
            text += "  " + *state.errorMessage;
        }
        row->setText(QString::fromStdString(text));
        layout->addWidget(row);
    }
}

} // namespace

PopoverView::PopoverView(AppModel& model, std::optional<UUID> initialSelection, Callbacks callbacks, StartValues start,
                         QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , callbacks_(std::move(callbacks))
    , selection_(std::move(initialSelection))
    , tab_(start.tab.value_or(AccountTab::overview))
    , showsDomains_(start.showsDomains) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* title = new QLabel(QStringLiteral("Tallywick"), this);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);

    auto* list = new QWidget(this);
    list->setObjectName(QStringLiteral("accounts"));
    new QVBoxLayout(list);
    list->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);
    layout->addStretch(1);
    fillAccounts(*list, model_);

    auto* footer = new QHBoxLayout;
    const auto button = [this, footer](const QString& text, const std::function<void()>& action) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(text);
        connect(b, &QPushButton::clicked, this, [action] {
            if (action) {
                action();
            }
        });
        footer->addWidget(b);
    };
    button(QStringLiteral("Settings"), callbacks_.onOpenSettings);
    button(QStringLiteral("Wrapped"), callbacks_.onOpenWrapped);
    footer->addStretch(1);
    button(QStringLiteral("Quit"), callbacks_.onQuit);
    layout->addLayout(footer);

    const auto report = [this] {
        const int height = sizeHint().height();
        if (height > 0 && callbacks_.onContentHeight) {
            callbacks_.onContentHeight(height, !model_.config().allTags().empty());
        }
    };
    connect(&model_, &AppModel::changed, this, [this, list, report] {
        fillAccounts(*list, model_);
        report();
    });
    QTimer::singleShot(0, this, report);
}

PopoverView::~PopoverView() = default;

} // namespace tw
