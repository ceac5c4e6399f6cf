// The sample tile: caption, a large figure in its tint and the "Example" mark on a card ground.
#include "Features/Onboarding/SampleTile.hpp"

#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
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

// Assistive technologies meet the tile as one text, "Money in, $9,240, Example", not as three labels.
class SampleTileAccessible final : public QAccessibleWidget {
public:
    explicit SampleTileAccessible(QWidget* tile)
        : QAccessibleWidget(tile, QAccessible::StaticText) {}

    // These three overrides must agree: no count, no child and no index, so the labels inside the
    // tile stay hidden from the accessibility tree and the tile's own name has to carry their
    // text.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

// Qt offers a factory objects of many kinds. The cast picks out the tiles, and null for the rest
// lets Qt go on to its other factories. The class name argument is not used.
QAccessibleInterface* tileFactory(const QString&, QObject* object) {
    if (auto* tile = qobject_cast<SampleTile*>(object)) {
        return new SampleTileAccessible(tile);
    }
    return nullptr;
}

void installFactoryOnce() {
    // The static's initialiser runs on the first call and is skipped on later ones, so creating
    // further tiles does not register again.
    static const bool installed = [] {
        QAccessible::installFactory(tileFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

SampleTile::SampleTile(const std::string& title, const std::string& value, std::function<QColor(const QPalette&)> tint,
                       QWidget* parent)
    : QWidget(parent) {
    // Comes before the accessible name is set below, since that can already make Qt ask for the
    // tile's interface.
    installFactoryOnce();
    auto* stack = new QVBoxLayout(this);
    const int pad = static_cast<int>(Tokens::Space::medium);
    stack->setContentsMargins(pad, pad, pad, pad);
    stack->setSpacing(static_cast<int>(Tokens::Space::hair));
    const auto add = [stack](const std::string& text, const QFont& font, detail::TokenLabel::ColorRole color) {
        // Created without a parent; the layout belongs to the tile and gives the label to it when
        // it is added.
        auto* label = new detail::TokenLabel(QString::fromStdString(text), font, std::move(color));
        stack->addWidget(label);
    };
    add(title, Tokens::Typography::caption(), Tokens::Colors::secondaryText);
    add(value, valueFont(), std::move(tint));
    add("Example", exampleFont(), Tokens::Colors::tertiaryText);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Repeats the text of the three labels in their order, because they are not reported
    // themselves. A change to a label's text needs the same change here.
    setAccessibleName(QString::fromStdString(title + ", " + value + ", Example"));
}

void SampleTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The fill goes first so that the one-pixel border stays visible on top of it.
    const QRectF area = rect();
    detail::Shapes::fill(painter, area, radius, Tokens::Colors::cardBackground(palette()));
    detail::Shapes::innerStroke(painter, area, radius, 1, Tokens::Colors::separator(palette()));
}

} // namespace tw
