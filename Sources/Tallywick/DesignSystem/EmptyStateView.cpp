// Empty state composition. The picture is painted, not a label, so screen readers do not announce it.
#include "DesignSystem/EmptyStateView.hpp"

#include "DesignSystem/LedgerMark.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tw {
namespace {

// The symbol in the secondary text colour at 26 px, medium, in a frame 44 px high.
class SymbolPicture final : public QWidget {
public:
    // Builds a centred column of picture, title, message and, at times, a button, all in the
    // view's constructor; nothing is rebuilt later. The symbol picture renders its image anew at
    // each paint, so it takes up the current palette and pixel ratio. Widgets are created without
    // a parent and get one when they are added to a layout, which then settles their ownership.
    explicit SymbolPicture(std::string symbol)
        : symbol_(std::move(symbol)) {
        // Rounded up so that a fractional box still fits: 30.2 would give a width of 31.
        const int side = static_cast<int>(std::ceil(SymbolTable::boxSize(26)));
        setFixedSize(side, 44);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QImage image = SymbolTable::image(symbol_, 26, Tokens::Colors::secondaryText(palette()),
                                                SymbolWeight::medium, devicePixelRatioF());
        // The widget keeps its fixed size even with nothing to draw, so the text below does not
        // move.
        if (image.isNull()) {
            return;
        }
        // The unrounded side is used here, so the image is not stretched to the rounded widget
        // width. Centring goes through QRectF because QRect's integer centre falls short for even
        // sizes: 30 by 44 gives (14, 21) instead of (15, 22).
        const double side = SymbolTable::boxSize(26);
        const QPointF centre = QRectF(rect()).center();
        painter.drawImage(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), image);
    }

private:
    std::string symbol_;
};

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

EmptyStateView::EmptyStateView(const std::string& title, const std::string& message,
                               std::optional<std::string> actionTitle, std::function<void()> action,
                               std::optional<std::string> symbol, QWidget* parent)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(static_cast<int>(Tokens::Space::small));
    stack->setContentsMargins(16, 24, 16, 24);

    QWidget* picture = nullptr;
    if (symbol) {
        picture = new SymbolPicture(*symbol);
    } else {
        picture = new LedgerMark;
    }
    // 4 px below the picture, on top of the stack's spacing.
    auto* pictureGroup = new QWidget;
    // A layout has one spacing for all its gaps, so the extra space sits in a wrapper's bottom
    // margin and leaves the other gaps alone.
    auto* pictureLayout = new QVBoxLayout(pictureGroup);
    pictureLayout->setContentsMargins(0, 0, 0, 4);
    pictureLayout->addWidget(picture, 0, Qt::AlignHCenter);
    stack->addWidget(pictureGroup, 0, Qt::AlignHCenter);

    auto* titleLabel = new detail::TokenLabel(qt(title), Tokens::Typography::title(), Tokens::Colors::primary);
    titleLabel->setAlignment(Qt::AlignHCenter);
    stack->addWidget(titleLabel, 0, Qt::AlignHCenter);

    auto* messageLabel = new detail::TokenLabel(qt(message), Tokens::Typography::body(), Tokens::Colors::secondaryText);
    messageLabel->setAlignment(Qt::AlignHCenter);
    messageLabel->setWordWrap(true);
    // Added without an alignment, unlike the title, so the label takes the column's full width and
    // wraps there.
    stack->addWidget(messageLabel);

    // An empty std::function tests false. If either part is absent, button_ stays null, which is
    // what button() then answers.
    if (actionTitle && action) {
        button_ = new QPushButton(qt(*actionTitle));
        // The style sheet below selects by this name, so the two must change together.
        button_->setObjectName(QStringLiteral("prominent"));
        QFont font = Tokens::Typography::body();
        font.setPixelSize(11);
        font.setWeight(QFont::Medium);
        button_->setFont(font);
        button_->setCursor(Qt::PointingHandCursor);
        // The bordered prominent style: the accent colour with white text, at the small control size.
        button_->setStyleSheet(
            QStringLiteral("QPushButton#prominent { background: palette(highlight); color: palette(highlighted-text);"
                           " border: none; border-radius: 5px; padding: 3px 10px; }"
                           "QPushButton#prominent:pressed { background: palette(dark); }"));
        // The lambda takes over the callable, so action must not be used after this line. With the
        // view as context, the connection ends when the view is destroyed.
        connect(button_, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
        stack->addWidget(button_, 0, Qt::AlignHCenter);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

} // namespace tw
