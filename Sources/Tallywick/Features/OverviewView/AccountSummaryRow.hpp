// One account's line in the overview: provider dot, label with its live and stale marks, a usage bar
// or a second line, the headline figure and a chevron. The whole row is one flat button; a hovered
// row fades in a faint rounded background, and its tooltip is always the second line's text. A
// republished state updates the row in place, so its hover survives.
#pragma once

#include "DesignSystem/Animator.hpp"

#include <QAbstractButton>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tw {

class RollingNumber;
class UsageBar;

namespace detail {
struct AccountSummaryRowModel;
class TokenLabel;
} // namespace detail

class AccountSummaryRow : public QAbstractButton {
    Q_OBJECT

public:
    // `accentHex` and `providerID` draw the dot; `action` runs once per click.
    AccountSummaryRow(const detail::AccountSummaryRowModel& texts, uint32_t accentHex, const std::string& providerID,
                      std::function<void()> action, QWidget* parent = nullptr);
    ~AccountSummaryRow() override;

    void setTexts(const detail::AccountSummaryRowModel& texts);
    void setAction(std::function<void()> action);

    bool isHovering() const { return hovering_; }
    QString subtitle() const;
    QString headline() const;
    // The second line, or the bar in its place.
    bool showsBar() const;
    detail::Animator& hoverFade() { return hoverFade_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);

    std::unique_ptr<detail::AccountSummaryRowModel> texts_;
    std::function<void()> action_;
    detail::TokenLabel* label_;
    QWidget* liveDot_;
    detail::TokenLabel* stale_;
    UsageBar* bar_;
    detail::TokenLabel* subtitle_;
    RollingNumber* headline_;
    bool hovering_ = false;
    double hoverOpacity_ = 0;
    detail::Animator hoverFade_;
};

} // namespace tw
