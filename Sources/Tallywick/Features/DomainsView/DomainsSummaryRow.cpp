// The domains row: a globe, "Domains" over the counts, the badge and a chevron, on a rounded ground
// that shows while the pointer is over it. The texts are worked out once per board.
#include "Features/DomainsView/DomainsSummaryRow.hpp"

#include "DesignSystem/LoadingRedaction.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/DomainsView/DomainColors.hpp"
#include "Features/DomainsView/DomainsSummary.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace tw {
namespace {

// Paints the whole domains row inside one button and hands its clicks to the owner's action. A new
// board is condensed into a summary of texts and a badge colour, which the button keeps and draws
// from on each repaint. Painting works inwards from both edges: globe at the left, chevron and
// badge at the right, and the two text lines in what remains. While loading redaction applies,
// placeholders take the place of the texts in the same rectangles.
constexpr double padding = 8;
constexpr double spacing = 8;
constexpr double globeSize = 11;
constexpr double globeFrame = 16;
constexpr double chevronSize = 9;
constexpr double minimumGap = 4;

// The whole row is one plain button that paints itself.
class SummaryButton final : public QAbstractButton {
public:
    explicit SummaryButton(QWidget* parent)
        : QAbstractButton(parent) {
        setObjectName(QStringLiteral("domainsSummaryButton"));
        setAttribute(Qt::WA_Hover);
        // Tab reaches the button, but clicking it does not take the focus from elsewhere.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void setSummary(const detail::DomainsSummary& summary) {
        // An equal summary needs no repaint. The first real one always differs from the empty
        // default, since its subtitle is never blank, so the accessible texts do get set.
        if (summary == summary_) {
            return;
        }
        summary_ = summary;
        setAccessibleName(QStringLiteral("Domains"));
        // The texts are painted by hand, so assistive tools learn the counts and the badge only
        // from this description.
        setAccessibleDescription(QString::fromStdString(summary_.subtitle + ", " + summary_.badge));
        updateGeometry();
        update();
    }

    bool isHovering() const { return hovering_; }

    QSize sizeHint() const override {
        // The 2 is the gap between title and subtitle and must match the one in paintEvent. With
        // line heights of 16 and 13 the text takes 31, and padding on both sides makes the row 47
        // high.
        const double text = QFontMetricsF(Tokens::Typography::title()).height() + 2 +
                            QFontMetricsF(Tokens::Typography::caption()).height();
        return {300, static_cast<int>(std::ceil(text + 2 * padding))};
    }

protected:
    void enterEvent(QEnterEvent* event) override {
        QAbstractButton::enterEvent(event);
        hovering_ = true;
        update();
    }

    void leaveEvent(QEvent* event) override {
        QAbstractButton::leaveEvent(event);
        hovering_ = false;
        update();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& p = palette();
        const QRectF bounds = rect();
        if (hovering_) {
            detail::Shapes::fill(painter, bounds, Tokens::Radius::card,
                                 Tokens::Colors::withOpacity(Tokens::Colors::primary(p), 0.06));
        }
        const QRectF box = bounds.adjusted(padding, padding, -padding, -padding);
        const double middle = box.center().y();
        const double ratio = devicePixelRatioF();
        const bool redacted = LoadingRedaction::appliesTo(this);

        const QImage globe =
            SymbolTable::image("globe", globeSize, Tokens::Colors::secondaryText(p), SymbolWeight::medium, ratio);
        const QSizeF globeBox = globe.deviceIndependentSize();
        // The globe is centred in a fixed frame, so the text starts at the same place whatever the
        // image's width: an image 12 wide begins 2 into the frame of 16.
        painter.drawImage(QPointF(box.left() + (globeFrame - globeBox.width()) / 2, middle - globeBox.height() / 2),
                          globe);

        const QImage chevron = SymbolTable::image("chevron.right", chevronSize, Tokens::Colors::tertiaryText(p),
                                                  SymbolWeight::semibold, ratio);
        const QSizeF chevronBox = chevron.deviceIndependentSize();
        painter.drawImage(QPointF(box.right() - chevronBox.width(), middle - chevronBox.height() / 2), chevron);

        const QFont& metricFont = Tokens::Typography::metric();
        const QString badge = QString::fromStdString(summary_.badge);
        const double badgeWidth = QFontMetricsF(metricFont).horizontalAdvance(badge);
        // The right side is measured from the edge inwards. In a row 300 wide the box ends at 292;
        // a chevron 6 wide puts the badge's right edge at 278, and a badge 30 wide starts at 248.
        const double badgeRight = box.right() - chevronBox.width() - spacing;
        const QRectF badgeRect(badgeRight - badgeWidth, box.top(), badgeWidth, box.height());

        const double textLeft = box.left() + globeFrame + spacing;
        // Continuing that example, the text runs from 32 to 228, so a wider badge takes its room
        // from the title and subtitle.
        const double textRight = badgeRect.left() - 2 * spacing - minimumGap;
        const QFont& titleFont = Tokens::Typography::title();
        const QFont& captionFont = Tokens::Typography::caption();
        const double titleHeight = QFontMetricsF(titleFont).height();
        const double captionHeight = QFontMetricsF(captionFont).height();
        const double top = middle - (titleHeight + 2 + captionHeight) / 2;
        // A very narrow row could put textRight left of textLeft; the width then stays at zero
        // instead of turning negative.
        const QRectF titleRect(textLeft, top, std::max(0.0, textRight - textLeft), titleHeight);
        const QRectF subtitleRect(textLeft, top + titleHeight + 2, titleRect.width(), captionHeight);
        const QString subtitle = QString::fromStdString(summary_.subtitle);
        const QColor badgeColor = detail::domainColor(summary_.badgeColor, p);

        // Placeholders use the rectangles and fonts of the real texts, so nothing moves when
        // loading ends. The globe and chevron are already drawn by now and stay visible.
        if (redacted) {
            LoadingRedaction::paintPlaceholder(painter, titleRect, titleFont, QStringLiteral("Domains"), Qt::AlignLeft,
                                               false, Tokens::Colors::primary(p));
            LoadingRedaction::paintPlaceholder(painter, subtitleRect, captionFont, subtitle, Qt::AlignLeft, false,
                                               Tokens::Colors::tertiaryText(p));
            LoadingRedaction::paintPlaceholder(painter, badgeRect, metricFont, badge, Qt::AlignRight, false,
                                               badgeColor);
            return;
        }
        painter.setFont(titleFont);
        painter.setPen(Tokens::Colors::primary(p));
        painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QStringLiteral("Domains"));
        painter.setFont(captionFont);
        painter.setPen(Tokens::Colors::tertiaryText(p));
        // Only the subtitle is shortened with an ellipsis when room runs out; the badge is always
        // given its full measured width.
        painter.drawText(subtitleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(captionFont).elidedText(subtitle, Qt::ElideRight, subtitleRect.width()));
        painter.setFont(metricFont);
        painter.setPen(badgeColor);
        painter.drawText(badgeRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, badge);
    }

private:
    detail::DomainsSummary summary_;
    bool hovering_ = false;
};

} // namespace

struct DomainsSummaryRow::Parts {
    // Not owned here: the row is the button's Qt parent and deletes it.
    SummaryButton* button = nullptr;
};

DomainsSummaryRow::DomainsSummaryRow(DomainBoard board, std::function<void()> action, QWidget* parent)
    : QWidget(parent)
    , action_(std::move(action))
    , parts_(std::make_unique<Parts>()) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    parts_->button = new SummaryButton(this);
    layout->addWidget(parts_->button);
    // Naming the row as context ends the connection with it, so the lambda cannot run on a
    // destroyed row. An empty action makes a click do nothing.
    connect(parts_->button, &QAbstractButton::clicked, this, [this] {
        if (action_) {
            action_();
        }
    });
    // This comes last because setBoard() writes to the button, which must exist by then.
    setBoard(std::move(board));
}

// Defined here because destroying the unique_ptr needs the complete Parts type, which only this
// file has.
DomainsSummaryRow::~DomainsSummaryRow() = default;

void DomainsSummaryRow::setBoard(DomainBoard board) {
    board_ = std::move(board);
    // Days are counted from the clock at this call. Repainting does not recount them, so the badge
    // moves on only when a board is set again.
    summary_ = std::make_unique<detail::DomainsSummary>(
        detail::DomainsSummary::make(board_, Clock::now(), Calendar::tallywick()));
    parts_->button->setSummary(*summary_);
}

const detail::DomainsSummary& DomainsSummaryRow::summary() const {
    // Set since the constructor, so never null. Each setBoard() replaces the object, which ends
    // any reference handed out earlier.
    return *summary_;
}

QAbstractButton* DomainsSummaryRow::button() const {
    return parts_->button;
}

} // namespace tw
