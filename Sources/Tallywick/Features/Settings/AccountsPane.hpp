// The settings window's accounts pane: every configured account as a card (narrowed by the tag
// filter), the tag bar when accounts carry tags, and a footer with "Add account", the last action's
// failure or the sample-data note, and "Refresh all". It opens the add and edit sheets and asks before
// removing an account. It owns no data: it draws what the model publishes and hands every change to
// the model, which reloads and republishes.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>
#include <string>

#ifndef Q_MOC_RUN
#include "Foundation/UUID.hpp"
#include "Support/Model/AccountState.hpp"
#endif

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tw {

class AccountSettingsCard;
class AddAccountSheet;
class Alert;
class AppModel;
class EditAccountSheet;
class EmptyStateView;
class TagFilterBar;

namespace detail {
class TokenLabel;
} // namespace detail

class AccountsPane : public QWidget {
    Q_OBJECT

public:
    explicit AccountsPane(AppModel& model, QWidget* parent = nullptr);
    ~AccountsPane() override;

    // View state.
    bool showingAdd() const { return addSheet_ != nullptr; }
    const std::optional<AccountState>& editing() const { return editing_; }
    const std::optional<AccountState>& confirmingRemoval() const { return confirmingRemoval_; }

    // What the card actions and the footer do; public so that tests can drive them.
    void openAdd();
    void openEdit(const AccountState& state);
    void askToRemove(const AccountState& state);
    // The removal question's answers.
    void confirmRemoval();
    void cancelRemoval();

    // The parts, for tests and previews.
    EmptyStateView* emptyState() const { return empty_; }
    TagFilterBar* tagBar() const { return tagBar_; }
    QWidget* tagDivider() const { return tagDivider_; }
    QScrollArea* list() const { return scroll_; }
    detail::TokenLabel* reorderNote() const { return note_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* refreshAllButton() const { return refreshAll_; }
    QLabel* footerMessage() const;
    // The full footer sentence (the label may show it cut after two lines); empty when none.
    const QString& footerText() const { return footerText_; }
    // The cards in the order shown.
    std::vector<AccountSettingsCard*> cards() const;
    AddAccountSheet* addSheet() const;
    EditAccountSheet* editSheet() const;
    Alert* removalBox() const;

private:
    void buildList(QVBoxLayout* root);
    void buildFooter(QVBoxLayout* root);
    void refresh();
    void refreshCards();
    void refreshFooter();
    AccountSettingsCard* cardFor(const UUID& id);
    // Moves the account one place up or down in the whole list.
    void move(const UUID& id, bool up);

    AppModel& model_;
    std::optional<AccountState> editing_;
    std::optional<AccountState> confirmingRemoval_;

    QWidget* listArea_ = nullptr;
    QWidget* emptyHolder_ = nullptr;
    EmptyStateView* empty_ = nullptr;
    TagFilterBar* tagBar_ = nullptr;
    QWidget* tagDivider_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* cardStack_ = nullptr;
    detail::TokenLabel* note_ = nullptr;
    QPushButton* add_ = nullptr;
    QLabel* message_ = nullptr;
    QString footerText_;
    QPushButton* refreshAll_ = nullptr;
    std::map<UUID, AccountSettingsCard*> cards_;

    // The open add sheet, edit sheet and removal question.
    QPointer<QDialog> addSheet_;
    QPointer<QDialog> editSheet_;
    QPointer<QDialog> removalBox_;
};

} // namespace tw
