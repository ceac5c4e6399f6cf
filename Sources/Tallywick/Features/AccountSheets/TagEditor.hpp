// The edit sheet's tag editor: the chips of the tags being edited (each removable), the input with
// its "Add" button, and the configured tags the account does not carry yet as one-click suggestions.
// It edits the sheet's form in place. Return in the input adds the tag and never reaches the sheet's
// default button.
#pragma once

#include <QWidget>

#include <functional>

#ifndef Q_MOC_RUN
#include "Features/AccountSheets/EditAccountForm.hpp"
#endif

class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace tw {

class TagEditor : public QWidget {
    Q_OBJECT

public:
    // `config` gives the configuration at the moment of each redraw.
    TagEditor(detail::EditAccountForm& form, std::function<AppConfig()> config, QWidget* parent = nullptr);

    // Redraws chips and suggestions from the form and the configuration.
    void refresh();

    QLineEdit* input() const { return input_; }
    QPushButton* addButton() const { return add_; }
    // The buttons of the chips' remove marks and of the suggestions, in display order (tests).
    std::vector<QPushButton*> chipButtons() const;
    std::vector<QPushButton*> suggestionButtons() const;

Q_SIGNALS:
    void edited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addTag();
    static void clear(QHBoxLayout* row);

    detail::EditAccountForm& form_;
    std::function<AppConfig()> config_;
    QWidget* chips_;
    QHBoxLayout* chipRow_;
    QLineEdit* input_;
    QPushButton* add_;
    QWidget* suggestions_;
    QHBoxLayout* suggestionRow_;
};

} // namespace tw
