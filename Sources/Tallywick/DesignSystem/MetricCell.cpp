// Metric cell composition.
#include "DesignSystem/MetricCell.hpp"

#include "DesignSystem/RollingNumber.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"

#include <QVBoxLayout>

namespace tw {

// Shows a caption above a figure, with emphasis choosing the figure's larger font. setValue()
// passes new text to the same RollingNumber built here, so the caption is left untouched.
MetricCell::MetricCell(const QString& label, const QString& value, bool emphasis, QWidget* parent)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(1);
    stack->addWidget(new detail::TokenLabel(label, Tokens::Typography::caption(), Tokens::Colors::tertiaryText), 0,
                     Qt::AlignLeft);
    figure_ = new RollingNumber(value, emphasis ? Tokens::Typography::metricLarge() : Tokens::Typography::metric(),
                                Tokens::Colors::primary);
    // The alignment keeps the figure at its preferred width on the left, even though the cell
    // itself expands to take spare width.
    stack->addWidget(figure_, 0, Qt::AlignLeft);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void MetricCell::setValue(const QString& value) {
    figure_->setValue(value);
}

} // namespace tw
