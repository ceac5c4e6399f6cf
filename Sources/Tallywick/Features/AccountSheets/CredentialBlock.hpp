// The credential inputs of one provider as the add-account sheet and the walkthrough show them: one
// labelled input per credential field (masked unless the value is a public identifier) with its
// "Where to find this" and "Setup guide" links, the provider's required settings, the kind's extra
// line, and the other settings under "Advanced". The typed values belong to the caller, who hears of
// every change; the block never stores or copies them.
#pragma once

#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

#ifndef Q_MOC_RUN
#include "Features/AccountSheets/AddAccountForm.hpp"
#endif

class QLineEdit;

namespace tw {

class SettingsBlock;
class URL;

namespace detail {
class SymbolLine;
} // namespace detail

class CredentialBlock : public QWidget {
    Q_OBJECT

public:
    using Opener = std::function<bool(const URL&)>;

    explicit CredentialBlock(const ProviderDescriptor& descriptor, QWidget* parent = nullptr);
    // Links open through `opener` (the desktop's browser when it is empty). Compact (the
    // walkthrough's small window) sets the inputs closer and keeps help lines as tooltips.
    CredentialBlock(const ProviderDescriptor& descriptor, Opener opener, bool compact = false,
                    QWidget* parent = nullptr);

    // Puts the caller's values into the inputs that are shown.
    void setValues(const std::string& secret, const std::string& secondarySecret);
    void setSettings(const std::map<std::string, std::string>& settings);
    // The input bound to the primary or the second value; null when the kind shows none.
    QLineEdit* input(bool secondary) const;
    // Whether that input hides what is typed.
    bool isMasked(bool secondary) const;
    // The input of one setting, required or under "Advanced"; null when the provider has none such.
    QWidget* settingInput(const std::string& key) const;
    SettingsBlock* advanced() const { return advanced_; }
    SettingsBlock* required() const { return required_; }
    // Shows each reason beside its input: the keys', and the settings' in their blocks.
    void setReasons(const std::vector<detail::FormReason>& reasons);
    // The reason line under the primary or the second input; null when the kind shows none.
    detail::SymbolLine* reasonLine(bool secondary) const;

Q_SIGNALS:
    void secretEdited(const QString& text);
    void secondarySecretEdited(const QString& text);
    void settingEdited(const QString& key, const QString& value);
    // The content's height changed (the "Advanced" disclosure opened or closed).
    void resized();

private:
    QWidget* fieldWidget(const detail::AddAccountForm::Field& field);
    void addKindLines(const ProviderDescriptor& descriptor);

    void addSettings(const ProviderDescriptor& descriptor, bool required);

    Opener opener_;
    bool compact_ = false;
    QLineEdit* primary_ = nullptr;
    QLineEdit* secondary_ = nullptr;
    bool primaryMasked_ = false;
    bool secondaryMasked_ = false;
    // The second input is the account's own address (a setting), whose short help says what to type.
    bool secondIsSetting_ = false;
    detail::SymbolLine* primaryReason_ = nullptr;
    detail::SymbolLine* secondaryReason_ = nullptr;
    SettingsBlock* required_ = nullptr;
    SettingsBlock* advanced_ = nullptr;
};

} // namespace tw
