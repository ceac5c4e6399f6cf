// The compact add form: the widgets bind the rules' form values, the credential inputs are built
// once and shown or hidden per provider, and the add's continuation checks that the model and the
// form still exist, so closing the walkthrough while an add runs is safe. The model's part of the
// continuation (reload, refresh, error line) runs whenever the model is there; the form's only while
// the form is.
#include "Features/Onboarding/AddAccountInline.hpp"

#include "DesignSystem/LabelledField.hpp"
#include "DesignSystem/SlimScrollBars.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/AccountSheets/CredentialBlock.hpp"
#include "Features/AccountSheets/SheetParts.hpp"
#include "Features/Onboarding/AddAccountInlineRules.hpp"
#include "Features/Onboarding/OnboardingButton.hpp"
#include "Foundation/RawEnum.hpp"
#include "Model/AppModel.hpp"
#include "Model/Dispatch.hpp"
#include "OpenExternalURL.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Support/Catalogue/ProviderCoverage.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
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

// As tall as its content, where the stock area stops at a few lines: the page's layout then gives it
// all the room the form needs and no more, and it scrolls only when the page has less.
class FittingScrollArea final : public QScrollArea {
public:
    QSize sizeHint() const override {
        const QWidget* content = widget();
        if (!content) {
            return QScrollArea::sizeHint();
        }
        const QSize wanted = content->sizeHint();
        // Wrapped lines are as tall as the width they are drawn at makes them, which the content's
        // own hint does not know: measured there, the last line is never left below the area.
        const int width = viewport()->width();
        const int height = content->hasHeightForWidth() && width > 0 ? content->heightForWidth(width) : wanted.height();
        return {wanted.width() + verticalScrollBar()->sizeHint().width(), height};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        if (event->size().width() != event->oldSize().width()) {
            updateGeometry();
        }
    }
};

} // namespace

struct AddAccountInline::State {
    std::optional<LedgerSide> side;
    std::vector<const ProviderDescriptor*> choices;
    Rules::Form form;
    bool busy = false;
    // The model's sentence was left by this form's own failed add.
    bool errorIsOurs = false;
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
    state_->form.providerID = Rules::openingProvider(ProviderManifest::all());
    Rules::firstShow(state_->form, state_->choices, lookUp);

    // The window has a fixed size and a store's form is taller than the page, so the form scrolls
    // rather than squeezing its inputs.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new FittingScrollArea;
    scroll_ = scroll;
    // As tall as the form up to the page's room, so a short form keeps its button close by.
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new QWidget;
    // Exactly as wide as the area, so no typed value pushes an input past the page's edge.
    content_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* stack = new QVBoxLayout(content_);
    // Room on the right for the scroll bar, so it never sits on an input.
    stack->setContentsMargins(0, 0, static_cast<int>(Tokens::Space::medium), 0);
    stack->setSpacing(static_cast<int>(Tokens::Space::medium));

    buildPicker();
    stack->addWidget(new LabelledField("Provider", std::nullopt, picker_));

    coverage_ = new detail::TokenLabel(QString(), Tokens::Typography::caption(), Tokens::Colors::secondaryText);
    coverage_->setWordWrap(true);
    stack->addWidget(coverage_);

    label_ = textField(QStringLiteral("Acme Corp"));
    label_->setText(qt(state_->form.label));
    connect(label_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!state_->syncing) {
            state_->form.label = text.toStdString();
            updateButton();
        }
    });
    stack->addWidget(new LabelledField("Label", std::nullopt, detail::withReasonLine(label_, labelReason_)));

    credentialSlot_ = new QVBoxLayout;
    credentialSlot_->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(credentialSlot_);

    error_ = new detail::TokenLabel(QString(), Tokens::Typography::caption(),
                                    [](const QPalette&) { return Tokens::Colors::error(); });
    error_->setWordWrap(true);
    stack->addStretch(1);

    add_ = new OnboardingButton(QStringLiteral("Add account"), true);
    connect(add_, &QPushButton::clicked, this, [this] { submit(); });

    scroll->setWidget(content_);
    detail::SlimScrollBars::apply(*scroll);
    outer->addWidget(scroll);
    // The error line and the button stay in view however far the form is scrolled.
    outer->setSpacing(static_cast<int>(Tokens::Space::medium));
    outer->addWidget(error_);
    outer->addWidget(add_, 0, Qt::AlignLeft);
    outer->addStretch(1);

    connect(&model_, &AppModel::actionErrorChanged, this, [this] { showError(); });
    rebuildCredentials();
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

QLineEdit* AddAccountInline::keyInput(bool secondary) const {
    return block_ ? block_->input(secondary) : nullptr;
}

bool AddAccountInline::isBusy() const {
    return state_->busy;
}

void AddAccountInline::rebuildCredentials() {
    if (block_) {
        block_->hide();
        block_->deleteLater();
        block_ = nullptr;
    }
    const ProviderDescriptor* descriptor = lookUp(state_->form.providerID);
    if (!descriptor) {
        return;
    }
    block_ = new CredentialBlock(
        *descriptor, [this](const URL& url) { return state_->opener && state_->opener(url); }, true);
    connect(block_, &CredentialBlock::resized, this, [this] { scroll_->updateGeometry(); });
    block_->setValues(state_->form.secret, state_->form.secondary);
    block_->setSettings(state_->form.settings);
    const auto bind = [this](std::string Rules::Form::*value) {
        return [this, value](const QString& text) {
            state_->form.*value = text.toStdString();
            updateButton();
        };
    };
    connect(block_, &CredentialBlock::secretEdited, this, bind(&Rules::Form::secret));
    connect(block_, &CredentialBlock::secondarySecretEdited, this, bind(&Rules::Form::secondary));
    connect(block_, &CredentialBlock::settingEdited, this, [this](const QString& key, const QString& value) {
        state_->form.settings[key.toStdString()] = value.toStdString();
        updateButton();
    });
    credentialSlot_->addWidget(block_);
    // Shown at once rather than on the next pass of the event loop, so the form's height counts it.
    block_->show();
    scroll_->updateGeometry();
}

void AddAccountInline::buildPicker() {
    picker_ = new QComboBox;
    picker_->setFont(Tokens::Typography::body());
    picker_->setAccessibleName(QStringLiteral("Provider"));
    // The providers that read first; a rule, then those listed by name only, each marked.
    bool reading = true;
    for (const ProviderDescriptor* descriptor : state_->choices) {
        if (reading && !ProviderCoverage::readsService(*descriptor)) {
            reading = false;
            if (picker_->count() > 0) {
                picker_->insertSeparator(picker_->count());
            }
        }
        picker_->addItem(
            qt(ProviderCoverage::pickerTitle(*descriptor)),
            QString::fromUtf8(rawValue(descriptor->id).data(), static_cast<int>(rawValue(descriptor->id).size())));
    }
    picker_->setCurrentIndex(picker_->findData(QString::fromUtf8(
        rawValue(state_->form.providerID).data(), static_cast<int>(rawValue(state_->form.providerID).size()))));
    connect(picker_, &QComboBox::currentIndexChanged, this, [this](int index) { pickProvider(index); });
}

void AddAccountInline::pickProvider(int index) {
    // Rows are found by their provider id: the rule between the two parts is a row without one.
    const std::optional<ProviderID> id = fromRaw<ProviderID>(picker_->itemData(index).toString().toStdString());
    if (index < 0 || !id) {
        return;
    }
    if (*id == state_->form.providerID) {
        return;
    }
    Rules::selectProvider(state_->form, *id, lookUp);
    state_->syncing = true;
    if (label_->text().toStdString() != state_->form.label) {
        label_->setText(qt(state_->form.label));
    }
    state_->syncing = false;
    // A failed add's sentence was about the provider just left.
    if (state_->errorIsOurs) {
        state_->errorIsOurs = false;
        model_.setActionError(std::nullopt);
    }
    rebuildCredentials();
    showCredentials();
    updateButton();
}

void AddAccountInline::showCredentials() {
    const std::optional<Rules::CredentialArea> area = Rules::credentialArea(lookUp(state_->form.providerID));
    const std::optional<std::string> coverage = area ? area->coverageNote : std::nullopt;
    coverage_->setVisible(coverage.has_value());
    coverage_->setText(qt(coverage.value_or("")));
}

void AddAccountInline::showError() {
    const std::optional<std::string>& text = model_.actionError();
    error_->setVisible(text.has_value());
    error_->setText(qt(text.value_or("")));
}

void AddAccountInline::revealFirstReason() {
    detail::revealFirstReason(scroll_);
}

void AddAccountInline::updateButton() {
    const ProviderDescriptor* descriptor = lookUp(state_->form.providerID);
    add_->setEnabled(!state_->busy && Rules::canSubmit(state_->form, descriptor));
    // Whatever holds the button back is said beside its input.
    const std::vector<detail::FormReason> reasons = Rules::reasons(state_->form, descriptor);
    // Also on the button itself, for a reason scrolled out of view.
    add_->setToolTip(reasons.empty() ? QString() : qt(reasons.front().text));
    detail::showReason(*labelReason_, detail::FormReasons::at(reasons, detail::FormReason::Place::label));
    if (block_) {
        block_->setReasons(reasons);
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
                                                           arguments.secondarySecret, arguments.settings, *keychain);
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
            self->state_->errorIsOurs = true;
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
