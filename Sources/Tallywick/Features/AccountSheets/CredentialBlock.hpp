// The credential inputs of one provider as the add-account sheet shows them: one labelled input per
// credential field (masked unless the value is a public identifier) with its "Where to find this"
// and "Setup guide" links, and the kind's extra line. The typed values belong to the caller, who
// hears of every change; the block never stores or copies them. The onboarding form can reuse it.
#pragma once

#include <QWidget>

#include <vector>

#ifndef Q_MOC_RUN
#include "Features/AccountSheets/AddAccountForm.hpp"
#endif

class QLineEdit;

namespace tw {

class CredentialBlock : public QWidget {
    Q_OBJECT

public:
    explicit CredentialBlock(const ProviderDescriptor& descriptor, QWidget* parent = nullptr);

    // Puts the caller's values into the inputs that are shown.
    void setValues(const std::string& secret, const std::string& secondarySecret);
    // The input bound to the primary or the second value; null when the kind shows none.
    QLineEdit* input(bool secondary) const;

Q_SIGNALS:
    void secretEdited(const QString& text);
    void secondarySecretEdited(const QString& text);

private:
    QWidget* fieldWidget(const detail::AddAccountForm::Field& field);
    void addKindLines(const ProviderDescriptor& descriptor);

    QLineEdit* primary_ = nullptr;
    QLineEdit* secondary_ = nullptr;
};

} // namespace tw
