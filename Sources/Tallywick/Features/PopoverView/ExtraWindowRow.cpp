// Extra-window row binding.
#include "Features/PopoverView/ExtraWindowRow.hpp"

#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "DesignSystem/UsageBar.hpp"
#include "Features/PopoverView/CardSymbol.hpp"
#include "Foundation/Clock.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>

namespace tw {
namespace {

// Puts a title, a bar and a value on one line and fills them from a model that setWindow rebuilds
// on each call. The constructor makes the widgets empty and ends in setWindow, so the first
// display and later updates take the same path. The two fixed widths leave the remaining space to
// the bar, so bars line up in rows of equal width.
constexpr int titleWidth = 96;
constexpr int valueWidth = 44;

} // namespace

ExtraWindowRow::ExtraWindowRow(const NamedWindow& window, bool relativeResets, QWidget* parent)
    : QWidget(parent)
    , title_(new detail::TokenLabel(QString(), Tokens::Typography::caption(), Tokens::Colors::tertiaryText))
    , bar_(new UsageBar(std::nullopt, UsageSeverity::neutral, 4))
    , value_(new detail::TokenLabel(QString(), Tokens::Typography::caption(), Tokens::Colors::tertiaryText)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(Tokens::Space::small));
    title_->setFixedWidth(titleWidth);
    title_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    value_->setFixedWidth(valueWidth);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(title_, 0, Qt::AlignVCenter);
    layout->addWidget(bar_, 1, Qt::AlignVCenter);
    layout->addWidget(value_, 0, Qt::AlignVCenter);
    setWindow(window, relativeResets);
}

void ExtraWindowRow::setWindow(const NamedWindow& window, bool /*relativeResets*/) {
    // The relative reset time is worked out against this instant, so the tooltip's wording stays
    // as it is until the next call.
    model_ = ExtraWindowRowModel::make(window, Clock::now());
    const QString title = QString::fromStdString(model_.title);
    // Measured against the constant, not the widget's current width, so the result does not depend
    // on layout having run. The accessible name below keeps the uncut title.
    title_->setText(QFontMetrics(title_->font()).elidedText(title, Qt::ElideRight, titleWidth));
    bar_->setPercent(model_.barPercent);
    bar_->setSeverity(model_.severity);
    value_->setText(QString::fromStdString(model_.valueText));
    setToolTip(CardSymbol::plainToolTip(model_.tooltip));
    setAccessibleName(title + QStringLiteral(", ") + QString::fromStdString(model_.valueText));
}

} // namespace tw
