// The account settings a provider declares, as every account form shows them: the required ones as
// labelled inputs beside the keys, the others under a disclosure titled "Advanced". A setting with
// fixed choices is a pop-up, any other a plain input (settings are never secrets, so a key pasted
// into one is masked and said to be misplaced). The values
// belong to the caller, who hears of every change.
#pragma once

#include <QWidget>

#include <map>
#include <string>
#include <vector>

#ifndef Q_MOC_RUN
#include "Features/AccountSheets/FormReasons.hpp"
#include "Providers/SettingField.hpp"
#endif

class QLineEdit;
class QToolButton;

namespace tw {

namespace detail {
class SymbolLine;
} // namespace detail

class SettingsBlock : public QWidget {
    Q_OBJECT

public:
    enum class Part { required, advanced };

    // Shows the settings of `part` among `fields`; empty (and hidden) when there are none. Compact
    // (the walkthrough's small window) keeps the help of an optional setting as the input's tooltip
    // instead; a required one keeps its help in view, since it says what to type.
    SettingsBlock(const std::vector<SettingField>& fields, Part part, bool compact = false, QWidget* parent = nullptr);

    bool isEmpty() const { return inputs_.empty(); }
    // Puts the caller's values into the inputs; a key without a value shows empty (or "not set").
    void setValues(const std::map<std::string, std::string>& values);
    // The input of one setting (a QLineEdit or a QComboBox); null when this part does not show it.
    QWidget* input(const std::string& key) const;
    // Shows, beside each setting, the first of `reasons` about it (or nothing); a reason about a
    // setting under a closed "Advanced" opens it.
    void setReasons(const std::vector<detail::FormReason>& reasons);
    // The reason line of one setting; null when this part does not show it.
    detail::SymbolLine* reasonLine(const std::string& key) const;
    // The "Advanced" disclosure; null for the required part.
    QToolButton* disclosure() const { return disclosure_; }
    void setExpanded(bool expanded);

    // An input in the clear that holds a key (pasted where the shop's address or an ID goes) shows it
    // masked for as long as it holds one; every input of a setting does so, and so should any other
    // plain input beside keys.
    static void masksKeys(QLineEdit* input);

    static constexpr std::string_view advancedTitle = "Advanced";

Q_SIGNALS:
    void settingEdited(const QString& key, const QString& value);
    // The disclosure opened or closed, so the sheet can follow its content's height.
    void expandedChanged(bool expanded);

private:
    QWidget* inputFor(const SettingField& field);

    std::map<std::string, QWidget*> inputs_;
    std::map<std::string, detail::SymbolLine*> reasons_;
    std::map<std::string, SettingField> fields_;
    QToolButton* disclosure_ = nullptr;
    QWidget* body_ = nullptr;
};

} // namespace tw
