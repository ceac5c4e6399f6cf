// Row layout: the text column and the control share the row's first line.
#include "Features/Settings/SettingsRow.hpp"

#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tw {

namespace {

// Lays out a wrapping text column beside a holder for the control, and paints the optional
// hairline. Both columns are pinned to the top, and alignControl shifts one of them through its
// top margin so that the title's first line and the control share a middle. The constructor
// therefore calls it last, once both layouts exist, and a font change runs it again.
constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 9;
constexpr double dividerOpacity = 0.35;

} // namespace

SettingsRow::SettingsRow(const std::string& title, const std::optional<std::string>& help, bool showsDivider,
                         QWidget* control, QWidget* parent)
    : QWidget(parent)
    , control_(control)
    , showsDivider_(showsDivider) {
    auto* row = new QHBoxLayout(this);
    // The hairline sits in the bottom pixel, below the padding.
    row->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding,
                            verticalPadding + (showsDivider ? 1 : 0));
    row->setSpacing(12);

    textColumn_ = new QWidget(this);
    auto* text = new QVBoxLayout(textColumn_);
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(1);
    title_ = new detail::TokenLabel(QString::fromStdString(title), Tokens::Typography::body(), Tokens::Colors::primary,
                                    textColumn_);
    title_->setWordWrap(true);
    text->addWidget(title_);
    help_ = new detail::TokenLabel(QString(), Tokens::Typography::caption(), Tokens::Colors::tertiaryText, textColumn_);
    help_->setWordWrap(true);
    text->addWidget(help_);
    // The help label is created even when there is no help text, and setHelp hides it, so a later
    // call can bring the line back without rebuilding the row.
    setHelp(help);
    textColumn_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(textColumn_, 1, Qt::AlignTop);

    row->addSpacing(12);
    holder_ = new QWidget(this);
    auto* holding = new QVBoxLayout(holder_);
    holding->setContentsMargins(0, 0, 0, 0);
    if (control_ != nullptr) {
        control_->setParent(holder_);
        // With a fixed policy the control keeps its size hint, the height alignControl measures,
        // and the text column takes the spare width.
        control_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        holding->addWidget(control_);
    }
    holder_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(holder_, 0, Qt::AlignTop | Qt::AlignRight);
    alignControl();
}

void SettingsRow::setHelp(const std::optional<std::string>& help) {
    help_->setText(QString::fromStdString(help.value_or("")));
    help_->setVisible(help.has_value());
}

// A control 22 high beside a 16 high line gives a shift of 3, which goes above the text; a control
// 10 high gives 3 above the control instead. The size hint is used because the control has no
// laid-out height yet when the constructor calls this. Both margins are written each time, so an
// earlier shift on the other side is cleared.
void SettingsRow::alignControl() {
    if (control_ == nullptr) {
        return;
    }
    // Whichever is shorter, the title's first line or the control, moves down to the other's middle,
    // which keeps their text on one line for the single-line controls rows hold.
    const double line = QFontMetricsF(title_->font()).height();
    const double controlHeight = control_->sizeHint().height();
    const int shift = static_cast<int>(std::lround(std::abs(controlHeight - line) / 2));
    const bool controlTaller = controlHeight > line;
    textColumn_->layout()->setContentsMargins(0, controlTaller ? shift : 0, 0, 0);
    holder_->layout()->setContentsMargins(0, controlTaller ? 0 : shift, 0, 0);
}

void SettingsRow::paintEvent(QPaintEvent*) {
    if (!showsDivider_) {
        return;
    }
    QPainter painter(this);
    const QColor line = Tokens::Colors::withOpacity(Tokens::Colors::separator(palette()), dividerOpacity);
    // The line starts at the text's indent but runs to the right edge: in a row 400 wide it covers
    // 12 to 400.
    painter.fillRect(QRect(horizontalPadding, height() - 1, width() - horizontalPadding, 1), line);
}

void SettingsRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        alignControl();
    }
}

} // namespace tw
