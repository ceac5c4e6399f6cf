// Fills a list or panel that has nothing to show: a symbol or, by default, the ledger mark, a title,
// a short explanation and at most one button (only when both its title and its action are given).
#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QPushButton;

namespace tw {

class EmptyStateView : public QWidget {
    Q_OBJECT

public:
    EmptyStateView(const std::string& title, const std::string& message,
                   std::optional<std::string> actionTitle = std::nullopt, std::function<void()> action = nullptr,
                   std::optional<std::string> symbol = std::nullopt, QWidget* parent = nullptr);

    // The button, or null when the view has none.
    QPushButton* button() const { return button_; }

private:
    QPushButton* button_ = nullptr;
};

} // namespace tw
