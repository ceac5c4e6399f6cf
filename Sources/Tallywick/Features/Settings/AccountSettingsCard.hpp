// One account in the settings window's accounts pane: the provider's mark, the label with its status
// chip, a subtitle, the usage figure, "Fix" while the account needs the user, the actions menu and
// the menu-bar switch; under them the account's tags and its last error. The card keeps no state
// and changes nothing itself: every control leaves through a callback the pane supplies, and the
// card shows what it is given, updated in place when the pane hands it a newer state.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#ifndef Q_MOC_RUN
#include "Features/Settings/AccountSettingsCardModel.hpp"
#include "Support/Model/AccountState.hpp"
#endif

class QGraphicsOpacityEffect;
class QHBoxLayout;
class QMenu;
class QPushButton;

namespace tw {

class ProviderDot;
class StatusChip;
class ToggleSwitch;

namespace detail {
class ElidedLabel;
class SymbolButton;
class TokenLabel;
} // namespace detail

class AccountSettingsCard : public QWidget {
    Q_OBJECT

public:
    // The card's way out: what each control calls.
    struct Callbacks {
        std::function<void(bool)> onToggleEnabled;
        std::function<void()> onEdit;
        std::function<void()> onRemove;
        std::function<void()> onRefresh;
        std::function<void()> moveUp;
        std::function<void()> moveDown;
    };

    // What the card shows.
    struct Inputs {
        AccountState state;
        bool stale = false;
        bool showsTags = true;
        // Absent when the pane offers no reordering for this card.
        std::optional<AccountSettingsCardModel::Reorder> reorder;
        Date now;
        // Whether the desktop shows a tray, for the words of the switch's tooltip.
        bool hasTray = true;
    };

    explicit AccountSettingsCard(Callbacks callbacks, QWidget* parent = nullptr);
    ~AccountSettingsCard() override;

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }

    // The parts, for tests and previews.
    StatusChip* statusChip() const { return chip_; }
    detail::ElidedLabel* subtitleLabel() const { return subtitle_; }
    detail::TokenLabel* usageLabel() const { return usage_; }
    QPushButton* fixButton() const { return fix_; }
    ToggleSwitch* enabledSwitch() const { return switch_; }
    QMenu* actionsMenu() const { return menu_; }
    detail::SymbolButton* menuButton() const { return menuButton_; }
    QWidget* tagRow() const { return tagRow_; }
    detail::TokenLabel* errorLabel() const { return error_; }
    double opacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildFirstRow();
    void rebuildMenu();
    void rebuildTags();
    void run(const std::function<void()>& callback) const;

    Callbacks callbacks_;
    Inputs inputs_;
    std::optional<std::pair<uint32_t, std::string>> dotIdentity_;

    QHBoxLayout* firstRow_ = nullptr;
    ProviderDot* dot_ = nullptr;
    QWidget* dotFrame_ = nullptr;
    detail::ElidedLabel* label_ = nullptr;
    StatusChip* chip_ = nullptr;
    detail::ElidedLabel* subtitle_ = nullptr;
    detail::TokenLabel* usage_ = nullptr;
    QPushButton* fix_ = nullptr;
    detail::SymbolButton* menuButton_ = nullptr;
    QMenu* menu_ = nullptr;
    ToggleSwitch* switch_ = nullptr;
    QWidget* tagRow_ = nullptr;
    std::vector<std::string> shownTags_;
    detail::TokenLabel* error_ = nullptr;
    QGraphicsOpacityEffect* fade_ = nullptr;
};

} // namespace tw
