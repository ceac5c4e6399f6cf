// A titled group of the settings window: its title in small capitals above a card that holds the
// rows back to back, and an optional footnote under the card that wraps onto as many lines as it
// needs.
#pragma once

#include <QWidget>

#include <optional>
#include <string>

class QVBoxLayout;

namespace tw {

class GlassCard;

namespace detail {
class TokenLabel;
} // namespace detail

class SettingsGroup : public QWidget {
    Q_OBJECT

public:
    SettingsGroup(const std::string& title, const std::optional<std::string>& footnote, QWidget* parent = nullptr);

    // Appends a row (usually a SettingsRow) to the card; the group takes ownership.
    void addRow(QWidget* row);

    detail::TokenLabel* titleLabel() const { return title_; }
    // Null when the group has no footnote.
    detail::TokenLabel* footnoteLabel() const { return footnote_; }
    GlassCard* card() const { return card_; }
    QVBoxLayout* rows() const { return rows_; }

private:
    detail::TokenLabel* title_ = nullptr;
    detail::TokenLabel* footnote_ = nullptr;
    GlassCard* card_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
};

} // namespace tw
