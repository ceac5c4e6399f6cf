// The compact add form: the widgets bind the rules' form values, the credential inputs are built
// once and shown or hidden per provider, and the add's continuation checks that the model and the
// form still exist, so closing the walkthrough while an add runs is safe. The model's part of the
// continuation (reload, refresh, error line) runs whenever the model is there; the form's only while
// the form is.
#include "Features/Onboarding/AddAccountInline.hpp"

#include "DesignSystem/RevealableSecretField.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/Onboarding/AddAccountInlineRules.hpp"
#include "Features/Onboarding/OnboardingButton.hpp"
#include "Model/AppModel.hpp"
#include "Model/Dispatch.hpp"
#include "OpenExternalURL.hpp"
#include "Providers/ProviderManifest.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

using Rules = AddAccountInlineRules;

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

const ProviderDescriptor* lookUp(ProviderID id) {
    return ProviderManifest::descriptor(id);
}

// One pool hand-off shared by every form: it runs on the application's worker threads and comes back
// through the application's event loop.
std::shared_ptr<Dispatch> sharedDispatch() {
    static const std::shared_ptr<Dispatch> dispatch = std::make_shared<Dispatch>();
    return dispatch;
}

QLineEdit* textField(const QString& placeholder) {
    auto* field = new QLineEdit;
    field->setPlaceholderText(placeholder);
    field->setFont(Tokens::Typography::body());
    field->setMinimumHeight(24);
    return field;
}

} // namespace

struct AddAccountInline::State {
    std::optional<LedgerSide> side;
    std::vector<const ProviderDescriptor*> choices;
    Rules::Form form;
    std::optional<URL> link;
    bool busy = false;
    // Set while the widgets are being brought in line with the form, so their signals change nothing.
    bool syncing = false;
    std::shared_ptr<Dispatch> dispatch = sharedDispatch();
    std::function<bool(const URL&)> opener = [](const URL& url) { return openExternalURL(url); };
};

struct AddAccountInline::Outcome {
    std::optional<AccountConfig> account;
    std::optional<std::string> error;
};

AddAccountInline::AddAccountInline(AppModel& model, std::optional<LedgerSide> side, std::function<void()> onAdded,
                                   QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , onAdded_(std::move(onAdded))
    , state_(std::make_unique<State>()) {
    state_->side = side;
    state_->choices = Rules::choices(ProviderManifest::all(), side);
    Rules::firstShow(state_->form, state_->choices, lookUp);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(static_cast<int>(Tokens::Space::medium));

    buildPicker();
    auto* pickerRow = new QHBoxLayout;
    pickerRow->setSpacing(static_cast<int>(Tokens::Space::small));
    auto* pickerTitle =
        new detail::TokenLabel(QStringLiteral("Provider"), Tokens::Typography::body(), Tokens::Colors::primary);
    pickerTitle->setBuddy(picker_);
    pickerRow->addWidget(pickerTitle);
    pickerRow->addWidget(picker_, 1);
    stack->addLayout(pickerRow);

    label_ = textField(QStringLiteral("Client name"));
    label_->setText(qt(state_->form.label));
    connect(label_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!state_->syncing) {
            state_->form.label = text.toStdString();
            updateButton();
        }
    });
    stack->addWidget(label_);

    stack->addWidget(buildCredentials());

    error_ = new detail::TokenLabel(QString(), Tokens::Typography::caption(),
                                    [](const QPalette&) { return Tokens::Colors::error(); });
    error_->setWordWrap(true);
    stack->addWidget(error_);

    add_ = new OnboardingButton(QStringLiteral("Add account"), true);
    connect(add_, &QPushButton::clicked, this, [this] { submit(); });
    stack->addWidget(add_, 0, Qt::AlignLeft);
    stack->addStretch(1);

    connect(&model_, &AppModel::actionErrorChanged, this, [this] { showError(); });
    showCredentials();
    showError();
    updateButton();
}

AddAccountInline::~AddAccountInline() = default;

void AddAccountInline::setDispatch(std::shared_ptr<Dispatch> dispatch) {
    state_->dispatch = std::move(dispatch);
}

void AddAccountInline::setOpener(std::function<bool(const URL&)> opener) {
    state_->opener = std::move(opener);
}

bool AddAccountInline::isBusy() const {
    return state_->busy;
}

QWidget* AddAccountInline::buildCredentials() {
    credentials_ = new QWidget;
    auto* area = new QVBoxLayout(credentials_);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(static_cast<int>(Tokens::Space::small));
    secret_ = new RevealableSecretField(QString());
    secret_->field()->setFont(Tokens::Typography::body());
    secret_->field()->setMinimumHeight(24);
    connect(secret_, &RevealableSecretField::textChanged, this, [this](const QString& text) {
        if (!state_->syncing) {
            state_->form.secret = text.toStdString();
            updateButton();
        }
    });
    plain_ = textField(QString());
    connect(plain_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!state_->syncing) {
            state_->form.secondary = text.toStdString();
            updateButton();
        }
    });
    link_ = new QPushButton(QStringLiteral("Where to find this key"));
    link_->setFlat(true);
    link_->setFont(Tokens::Typography::caption());
    link_->setCursor(Qt::PointingHandCursor);
    link_->setAutoDefault(false);
    link_->setStyleSheet(QStringLiteral("QPushButton { color: palette(highlight); border: none; padding: 0;"
                                        " text-align: left; background: transparent; }"
                                        "QPushButton:hover { text-decoration: underline; }"));
    connect(link_, &QPushButton::clicked, this, [this] { openLink(); });
    summary_ = new detail::TokenLabel(QString(), Tokens::Typography::caption(), Tokens::Colors::secondaryText);
    summary_->setWordWrap(true);
    area->addWidget(secret_);
    area->addWidget(plain_);
    area->addWidget(link_, 0, Qt::AlignLeft);
    area->addWidget(summary_);
    return credentials_;
}

void AddAccountInline::buildPicker() {
    picker_ = new QComboBox;
    picker_->setFont(Tokens::Typography::body());
    picker_->setAccessibleName(QStringLiteral("Provider"));
    int selected = -1;
    for (std::size_t index = 0; index < state_->choices.size(); ++index) {
        const ProviderDescriptor& descriptor = *state_->choices[index];
        picker_->addItem(
            qt(descriptor.displayName),
            QString::fromUtf8(rawValue(descriptor.id).data(), static_cast<int>(rawValue(descriptor.id).size())));
        if (descriptor.id == state_->form.providerID) {
            selected = static_cast<int>(index);
        }
    }
    picker_->setCurrentIndex(selected);
    connect(picker_, &QComboBox::currentIndexChanged, this, [this](int index) { pickProvider(index); });
}

void AddAccountInline::pickProvider(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= state_->choices.size()) {
        return;
    }
    Rules::selectProvider(state_->form, state_->choices[static_cast<std::size_t>(index)]->id, lookUp);
    state_->syncing = true;
    if (label_->text().toStdString() != state_->form.label) {
        label_->setText(qt(state_->form.label));
    }
    if (secret_->text().toStdString() != state_->form.secret) {
        secret_->setText(qt(state_->form.secret));
    }
    plain_->setText(qt(state_->form.secondary));
    state_->syncing = false;
    showCredentials();
    updateButton();
}

void AddAccountInline::showCredentials() {
    using Inputs = Rules::CredentialArea::Inputs;
    const std::optional<Rules::CredentialArea> area = Rules::credentialArea(lookUp(state_->form.providerID));
    credentials_->setVisible(area.has_value());
    state_->link = area ? area->link : std::nullopt;
    if (!area) {
        return;
    }
    secret_->setVisible(area->inputs != Inputs::none);
    secret_->field()->setPlaceholderText(qt(area->secretPlaceholder));
    plain_->setVisible(area->inputs == Inputs::secretAndPlain);
    plain_->setPlaceholderText(qt(area->plainPlaceholder));
    link_->setVisible(area->link.has_value());
    summary_->setVisible(area->summary.has_value());
    summary_->setText(qt(area->summary.value_or("")));
}

void AddAccountInline::showError() {
    const std::optional<std::string>& text = model_.actionError();
    error_->setVisible(text.has_value());
    error_->setText(qt(text.value_or("")));
}

void AddAccountInline::updateButton() {
    add_->setEnabled(!state_->busy && Rules::canSubmit(state_->form, lookUp(state_->form.providerID)));
}

void AddAccountInline::openLink() {
    if (state_->link && state_->opener) {
        state_->opener(*state_->link);
    }
}

void AddAccountInline::submit() {
    if (state_->busy) {
        return;
    }
    const std::optional<Rules::AddArguments> arguments =
        Rules::arguments(state_->form, lookUp(state_->form.providerID));
    if (!arguments) {
        return;
    }
    state_->busy = true;
    updateButton();
    if (model_.showsSampleData()) {
        model_.setActionError(std::string(AppModel::sampleDataRefusal));
        finishAdd(false);
        return;
    }
    // Made and called on the GUI thread only; the worker merely carries it along.
    auto done = std::make_shared<std::function<void(Outcome)>>(
        [model = QPointer<AppModel>(&model_), self = QPointer<AddAccountInline>(this)](Outcome outcome) {
            afterAdd(model, self, std::move(outcome));
        });
    UsageCoordinator* coordinator = &model_.coordinator();
    const KeychainAPI* keychain = &model_.keychain();
    std::shared_ptr<Dispatch> dispatch = state_->dispatch;
    dispatch->run(
        [dispatch, coordinator, keychain, arguments = *arguments, done] {
            auto outcome = std::make_shared<Outcome>();
            try {
                outcome->account = coordinator->addAccount(arguments.providerID, arguments.label, arguments.secret,
                                                           arguments.secondarySecret, *keychain);
            } catch (const std::exception& error) {
                outcome->error = detail::redactedText(error);
            } catch (...) {
                outcome->error = detail::redactedText(UnknownError("Unknown error."));
            }
            dispatch->deliver([done, outcome] { (*done)(std::move(*outcome)); });
        },
        false);
}

void AddAccountInline::afterAdd(const QPointer<AppModel>& model, const QPointer<AddAccountInline>& self,
                                Outcome outcome) {
    if (!model) {
        return;
    }
    if (!outcome.account) {
        model->setActionError(outcome.error.value_or("Unknown error."));
        if (self) {
            self->finishAdd(false);
        }
        return;
    }
    const UUID accountID = outcome.account->id;
    model->reload([model, self, accountID] {
        if (!model) {
            return;
        }
        model->refreshAccount(accountID);
        model->setActionError(std::nullopt);
        if (self) {
            self->finishAdd(true);
        }
    });
}

void AddAccountInline::finishAdd(bool added) {
    state_->busy = false;
    updateButton();
    if (added && onAdded_) {
        // A copy: the walkthrough may replace the page holding this form while the callback runs.
        const std::function<void()> onAdded = onAdded_;
        onAdded();
    }
}

} // namespace tw
