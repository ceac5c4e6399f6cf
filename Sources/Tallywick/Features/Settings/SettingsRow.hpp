// One labelled row of a settings group: the title with an optional help text that wraps below it,
// flexible space, and the caller's control at its own size on the right, level with the title's first
// line. A row that is not the last of its group draws a faint hairline under itself, indented like
// the text.
#pragma once

#include <QWidget>

#include <optional>
#include <string>

namespace tw {

namespace detail {
class TokenLabel;
} // namespace detail

class SettingsRow : public QWidget {
    Q_OBJECT

public:
    // The row takes ownership of `control` (which may be null for a row without one).
    SettingsRow(const std::string& title, const std::optional<std::string>& help, bool showsDivider, QWidget* control,
                QWidget* parent = nullptr);

    QWidget* control() const { return control_; }
    bool showsDivider() const { return showsDivider_; }
    detail::TokenLabel* titleLabel() const { return title_; }
    // Null when the row has no help text.
    detail::TokenLabel* helpLabel() const { return help_; }

    // The outcome of the row's action, shown as its help line; absent hides the line.
    void setHelp(const std::optional<std::string>& help);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void alignControl();

    detail::TokenLabel* title_ = nullptr;
    detail::TokenLabel* help_ = nullptr;
    QWidget* control_ = nullptr;
    QWidget* textColumn_ = nullptr;
    QWidget* holder_ = nullptr;
    bool showsDivider_;
};

} // namespace tw
