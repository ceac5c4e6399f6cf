// The sample tile: caption, a large figure in its tint and the "Example" mark on a card ground.
#include "Features/Onboarding/SampleTile.hpp"

#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"

#include <QPainter>
#include <QVBoxLayout>

namespace tw {

namespace {

constexpr double radius = 10;

QFont valueFont() {
    QFont font = Tokens::Typography::body();
    font.setPixelSize(22);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont exampleFont() {
    QFont font = Tokens::Typography::caption();
    font.setPixelSize(9);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

SampleTile::SampleTile(const std::string& title, const std::string& value, std::function<QColor(const QPalette&)> tint,
                       QWidget* parent)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    const int pad = static_cast<int>(Tokens::Space::medium);
    stack->setContentsMargins(pad, pad, pad, pad);
    stack->setSpacing(static_cast<int>(Tokens::Space::hair));
    const auto add = [stack](const std::string& text, const QFont& font, detail::TokenLabel::ColorRole color) {
        auto* label = new detail::TokenLabel(QString::fromStdString(text), font, std::move(color));
        stack->addWidget(label);
    };
    add(title, Tokens::Typography::caption(), Tokens::Colors::secondaryText);
    add(value, valueFont(), std::move(tint));
    add("Example", exampleFont(), Tokens::Colors::tertiaryText);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QString::fromStdString(title + ", " + value + ", Example"));
}

void SampleTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    detail::Shapes::fill(painter, area, radius, Tokens::Colors::cardBackground(palette()));
    detail::Shapes::innerStroke(painter, area, radius, 1, Tokens::Colors::separator(palette()));
}

} // namespace tw
