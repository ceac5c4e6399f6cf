// How much of a quota or credit pool is used: a thin capsule track with a fill in the severity's
// colour, or, when the provider reports no limit, the words "no limit reported" inside the track.
// A change of percent glides over 0.25 s; a change of severity recolours at once.
#pragma once

#include "DesignSystem/Animator.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Support/Model/UsageSeverity.hpp"

#include <QWidget>

#include <optional>

namespace tw {

class UsageBar : public QWidget {
    Q_OBJECT

public:
    UsageBar(std::optional<double> percent, UsageSeverity severity, double height = Tokens::Size::barHeight,
             QWidget* parent = nullptr);

    void setPercent(std::optional<double> percent);
    void setSeverity(UsageSeverity severity);
    std::optional<double> percent() const { return percent_; }
    UsageSeverity severity() const { return severity_; }
    double barHeight() const { return height_; }
    // The fill's width as drawn now (mid-motion while the bar glides), 0 without a percent.
    double displayedFillWidth() const;
    detail::Animator& motion() { return motion_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF track() const;
    void refresh();

    std::optional<double> percent_;
    std::optional<double> from_;
    UsageSeverity severity_;
    double height_;
    double progress_ = 1.0;
    detail::Animator motion_;
};

} // namespace tw
