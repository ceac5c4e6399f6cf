// Domain row drawing. The row paints its texts and marks itself (only the acknowledge control is a
// child widget), so that building the rows of a screenful stays cheap while the board scrolls.
#include "Features/DomainsView/DomainRow.hpp"

#include "DesignSystem/LoadingRedaction.hpp"
#include "DesignSystem/Menu/Menu.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/DomainsView/DomainColors.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QStaticText>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <map>

namespace tw {
namespace {

// Added twice in rowHeight() and taken off again in layout(), so both have to use the same value.
constexpr double verticalPadding = 6;
constexpr double spacing = 8;
constexpr double minimumGap = 4;
constexpr double toggleSize = 12;
constexpr double renewSize = 9;
constexpr double nameToRegistrar = 1;

// A borderless button that is only its symbol, dimmed while pressed.
class SymbolButton final : public QAbstractButton {
public:
    explicit SymbolButton(QWidget* parent)
        : QAbstractButton(parent) {
        // The button can be reached with Tab, but a click does not pull the focus away from where
        // it was.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }

    void setSymbol(const std::string& symbol) {
        if (symbol == symbol_) {
            return;
        }
        symbol_ = symbol;
        update();
    }

    QSize sizeHint() const override {
        // Rounded up so the symbol is not cut; layout() rounds the same way when it reserves the
        // place.
        const int side = static_cast<int>(std::ceil(SymbolTable::boxSize(toggleSize)));
        return {side, side};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QImage image = SymbolTable::image(symbol_, toggleSize, Tokens::Colors::secondaryText(palette()),
                                                SymbolWeight::medium, devicePixelRatioF());
        painter.setOpacity(isDown() ? 0.5 : 1.0);
        // The image is rendered at the screen's pixel ratio, so centring uses its size in logical
        // pixels. At a ratio of 2, an image 28 pixels wide counts as 14.
        const QSizeF size = image.deviceIndependentSize();
        painter.drawImage(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), image);
    }

private:
    std::string symbol_;
};

double lineHeight(const QFont& font) {
    return QFontMetricsF(font).height();
}

QStaticText staticText(const QString& text, const QFont& font) {
    QStaticText prepared(text);
    // Domain names and labels come from registrars and users: never markup.
    prepared.setTextFormat(Qt::PlainText);
    // Preparing with the font makes size() valid before anything is painted. The painter must
    // later use the same font, or the text is laid out again while drawing.
    prepared.prepare(QTransform(), font);
    return prepared;
}

// `text` prepared to fit `width`, cut with `mode` only when it does not: most names fit, and measuring
// the prepared text spares a second shaping. Shared labels may come from a cache of the ones that fit.
QStaticText fitted(const QString& text, const QFont& font, Qt::TextElideMode mode, double width, bool shared) {
    // The key is the text alone, so every shared caller must pass the same font. A cached label
    // that is too wide for this row falls through and is cut below.
    static std::map<QString, QStaticText> labels;
    if (shared) {
        if (const auto found = labels.find(text); found != labels.end() && found->second.size().width() <= width) {
            return found->second;
        }
    }
    QStaticText whole = staticText(text, font);
    if (whole.size().width() <= width) {
        // Past 256 labels nothing more is stored; further labels are simply prepared on each call.
        if (shared && labels.size() < 256) {
            labels.emplace(text, whole);
        }
        return whole;
    }
    // A cut text depends on the width of its row, so it stays out of the cache.
    return staticText(QFontMetricsF(font).elidedText(text, mode, width), font);
}

// The days text in pieces: each digit centred in a cell as wide as the widest digit, so figures keep
// their width from row to row; runs of other characters as they are.
struct DaysPieces {
    // Each number is the piece's x position, measured from the left edge of the days text.
    std::vector<std::pair<double, QStaticText>> pieces;
    double width = 0;
};

// The few words and digits of days texts, prepared once: rows reuse them instead of shaping anew.
const QStaticText& preparedPiece(const QString& text, const QFont& font) {
    // Inserting into a std::map does not move its elements, so references returned earlier stay
    // valid. The key leaves out the font, so all callers must use the same one.
    static std::map<QString, QStaticText> prepared;
    auto found = prepared.find(text);
    if (found == prepared.end()) {
        found = prepared.emplace(text, staticText(text, font)).first;
    }
    return found->second;
}

DaysPieces daysPieces(const QString& text, const QFont& font) {
    // Measured once, with the font of the first call, and reused for every later text, so this
    // function also relies on a single font.
    static const double digit = [&] {
        const QFontMetricsF metrics(font);
        double widest = 0;
        for (char16_t c = u'0'; c <= u'9'; ++c) {
            widest = std::max(widest, metrics.horizontalAdvance(QChar(c)));
        }
        return widest;
    }();
    DaysPieces out;
    qsizetype i = 0;
    while (i < text.size()) {
        // isDigit() accepts the digits of other scripts too; the bound keeps to 0 to 9, the ones
        // that were measured.
        if (text.at(i).isDigit() && text.at(i).unicode() < 128) {
            const QString one(text.at(i));
            const QStaticText& piece = preparedPiece(one, font);
            // With cells 7 wide and a glyph 5 wide, the digit starts 1 into its cell. In "12 days"
            // the cells begin at 0 and 7 and the rest follows at 14.
            out.pieces.emplace_back(out.width + (digit - piece.size().width()) / 2, piece);
            out.width += digit;
            ++i;
            continue;
        }
        qsizetype end = i;
        // The condition is the exact opposite of the digit test above, so a run holds at least one
        // character and the outer loop moves on.
        while (end < text.size() && !(text.at(end).isDigit() && text.at(end).unicode() < 128)) {
            ++end;
        }
        const QStaticText& piece = preparedPiece(text.mid(i, end - i), font);
        out.pieces.emplace_back(out.width, piece);
        out.width += piece.size().width();
        i = end;
    }
    return out;
}

} // namespace

// The button belongs to the row as its Qt child; this pointer does not own it.
struct DomainRow::Parts {
    SymbolButton* toggle = nullptr;
};

// Where each part of the row lies, right to left from the days text.
struct DomainRow::Geometry {
    QRectF name;
    std::optional<QRectF> registrar;
    std::optional<QRectF> toggle;
    std::optional<QRectF> renew;
    QRectF days;
};

// Positions and prepared texts are cached together because the texts are cut to the widths in the
// geometry; one must not be renewed without the other.
struct DomainRow::Layout {
    Geometry geometry;
    QStaticText name;
    std::optional<QStaticText> registrar;
    DaysPieces days;
};

DomainRow::DomainRow(const DomainBoard::Entry& entry, bool showsRegistrar, bool isAcknowledged,
                     std::function<void()> onToggle, QWidget* parent)
    : QWidget(parent)
    , parts_(std::make_unique<Parts>()) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    parts_->toggle = new SymbolButton(this);
    parts_->toggle->hide();
    // The click looks up onToggle_ when it happens, so set() can exchange the callback without
    // connecting again.
    connect(parts_->toggle, &QAbstractButton::clicked, this, [this] { toggle(); });
    set(entry, entry.domain.daysLeft(Clock::now(), Calendar::tallywick()), showsRegistrar, isAcknowledged,
        std::move(onToggle));
}

// Defined here because Parts and Layout must be complete types where their owners delete them.
DomainRow::~DomainRow() = default;

void DomainRow::set(const DomainBoard::Entry& entry, std::optional<int64_t> daysLeft, bool showsRegistrar,
                    bool isAcknowledged, std::function<void()> onToggle) {
    // The domain and callback are stored before the comparison: a reused row may get an equal
    // model for another record, and its tooltip and toggle must still act on the new one.
    domain_ = entry.domain;
    onToggle_ = std::move(onToggle);
    auto model = detail::DomainRowModel::make(entry, daysLeft, showsRegistrar, isAcknowledged);
    // An equal model draws the same, so the prepared layout is kept and no repaint is asked for.
    if (model == model_) {
        return;
    }
    model_ = std::move(model);
    parts_->toggle->setSymbol(model_.toggleSymbol);
    parts_->toggle->setToolTip(QString::fromStdString(model_.toggleTooltip));
    parts_->toggle->setAccessibleName(QString::fromStdString(model_.menuTitle));
    QString spoken = QString::fromStdString(model_.name + ", " + model_.daysText);
    if (model_.registrar) {
        spoken += QStringLiteral(", ") + QString::fromStdString(*model_.registrar);
    }
    setAccessibleName(spoken);
    // The cached layout must go before the hover branch calls layout(), which would otherwise
    // return the old positions.
    invalidate();
    // Rows built beyond the visible edge may never paint; their layout waits for a paint or a hover.
    if (hovering_) {
        parts_->toggle->setGeometry(layout().geometry.toggle.value_or(QRectF()).toRect());
    }
    update();
}

// Static, so a list can compute its height before any row exists. With a body line of 17, a
// caption line of 14 and a smaller symbol, a row is 17 + 12 = 29 high, or 17 + 1 + 14 + 12 = 44
// with a registrar.
int DomainRow::rowHeight(bool showsRegistrar) {
    double content = lineHeight(Tokens::Typography::body());
    if (showsRegistrar) {
        content += nameToRegistrar + lineHeight(Tokens::Typography::caption());
    }
    content = std::max(content, SymbolTable::boxSize(toggleSize));
    return static_cast<int>(std::ceil(content + 2 * verticalPadding));
}

QSize DomainRow::sizeHint() const {
    return {240, rowHeight(model_.registrar.has_value())};
}

QAbstractButton* DomainRow::toggleButton() const {
    return parts_->toggle;
}

void DomainRow::invalidate() {
    layout_.reset();
}

// Built on first use and kept until invalidate(). The result depends on the size, the model and
// the hover state, so resizeEvent(), set() and setHovering() each drop it after a change.
const DomainRow::Layout& DomainRow::layout() const {
    if (layout_) {
        return *layout_;
    }
    auto built = std::make_unique<Layout>();
    Geometry& g = built->geometry;
    const QRectF box = QRectF(rect()).adjusted(0, verticalPadding, 0, -verticalPadding);
    const double middle = box.center().y();
    const QFont& body = Tokens::Typography::body();
    const QFont& caption = Tokens::Typography::caption();
    built->days = daysPieces(QString::fromStdString(model_.daysText), caption);
    const double captionHeight = lineHeight(caption);
    // right is the left edge of what has been placed so far and moves leftwards. In a row 300 wide
    // with days 40 wide, the days start at 260. A renew mark of 11 then starts at 241, a toggle of
    // 15 at 218, and the name ends at 218 - 16 - 4 = 198. With neither of them it ends at 240.
    double right = box.right() - built->days.width;
    g.days = QRectF(right, middle - captionHeight / 2, built->days.width, captionHeight);
    if (model_.showsAutoRenew) {
        const double side = SymbolTable::boxSize(renewSize);
        right -= spacing + side;
        g.renew = QRectF(right, middle - side / 2, side, side);
    }
    // Room for the toggle is set aside only during hover, so a long name may be cut shorter while
    // the pointer is over the row.
    if (hovering_) {
        const double side = std::ceil(SymbolTable::boxSize(toggleSize));
        right -= spacing + side;
        // The toggle is a real widget with integer geometry, so its place is put on whole pixels.
        g.toggle = QRectF(std::round(right), std::round(middle - side / 2), side, side);
    }
    // In a very narrow row right can fall below the left edge; the bound keeps the name's width
    // from turning negative.
    const double nameRight = std::max(box.left(), right - 2 * spacing - minimumGap);
    const double nameHeight = lineHeight(body);
    double columnHeight = nameHeight;
    if (model_.registrar) {
        columnHeight += nameToRegistrar + captionHeight;
    }
    const double top = middle - columnHeight / 2;
    g.name = QRectF(box.left(), top, nameRight - box.left(), nameHeight);
    // Cutting in the middle keeps the start and the ending of a domain name readable. Names bypass
    // the label cache, which is meant for texts that repeat.
    built->name = fitted(QString::fromStdString(model_.name), body, Qt::ElideMiddle, g.name.width(), false);
    if (model_.registrar) {
        g.registrar = QRectF(box.left(), top + nameHeight + nameToRegistrar, nameRight - box.left(), captionHeight);
        // A handful of registrar labels repeat down the whole board.
        built->registrar =
            fitted(QString::fromStdString(*model_.registrar), caption, Qt::ElideRight, g.registrar->width(), true);
    }
    layout_ = std::move(built);
    return *layout_;
}

void DomainRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The opacity covers what this painter draws. The toggle is a child that paints itself, so it
    // is not dimmed with the row.
    painter.setOpacity(model_.opacity);
    const Layout& l = layout();
    const Geometry& g = l.geometry;
    const QPalette& p = palette();
    const QFont& body = Tokens::Typography::body();
    const QFont& caption = Tokens::Typography::caption();
    // While redacted, only the name and the days get placeholders; the early return leaves out the
    // registrar and the renew mark.
    if (LoadingRedaction::appliesTo(this)) {
        LoadingRedaction::paintPlaceholder(painter, g.name, body, QString::fromStdString(model_.name), Qt::AlignLeft,
                                           false, Tokens::Colors::primary(p));
        LoadingRedaction::paintPlaceholder(painter, g.days, caption, QString::fromStdString(model_.daysText),
                                           Qt::AlignRight, false, Tokens::Colors::secondaryText(p));
        return;
    }

    painter.setFont(body);
    painter.setPen(Tokens::Colors::primary(p));
    // drawStaticText() takes the top left corner, so half the text's height is taken off the
    // centre line.
    painter.drawStaticText(QPointF(g.name.left(), g.name.center().y() - l.name.size().height() / 2), l.name);
    painter.setFont(caption);
    if (g.registrar && l.registrar) {
        painter.setPen(Tokens::Colors::tertiaryText(p));
        painter.drawStaticText(
            QPointF(g.registrar->left(), g.registrar->center().y() - l.registrar->size().height() / 2), *l.registrar);
    }
    if (g.renew) {
        const QImage mark =
            SymbolTable::image("arrow.triangle.2.circlepath", renewSize, Tokens::Colors::tertiaryText(p),
                               SymbolWeight::semibold, devicePixelRatioF());
        const QSizeF size = mark.deviceIndependentSize();
        painter.drawImage(QPointF(g.renew->center().x() - size.width() / 2, g.renew->center().y() - size.height() / 2),
                          mark);
    }
    painter.setPen(detail::domainColor(model_.daysColor, p));
    // The caption font set earlier is still active and is the one the pieces were prepared with.
    for (const auto& [x, piece] : l.days.pieces) {
        painter.drawStaticText(QPointF(g.days.left() + x, g.days.center().y() - piece.size().height() / 2), piece);
    }
}

void DomainRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The parts are placed from the right edge and the texts cut to the width, so a new size makes
    // both stale. A visible toggle has to be moved at once because it does not follow the
    // painting.
    invalidate();
    if (hovering_) {
        parts_->toggle->setGeometry(layout().geometry.toggle.value_or(QRectF()).toRect());
    }
}

// The flag changes before the layout is dropped and rebuilt, since layout() reads it to decide
// whether the toggle has a place. When the pointer leaves there is none, and the button gets an
// empty rectangle. Geometry comes before visibility, so the button does not appear at an old
// position.
void DomainRow::setHovering(bool hovering) {
    if (hovering == hovering_) {
        return;
    }
    hovering_ = hovering;
    invalidate();
    parts_->toggle->setGeometry(layout().geometry.toggle.value_or(QRectF()).toRect());
    parts_->toggle->setVisible(hovering);
    update();
}

void DomainRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void DomainRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

void DomainRow::toggle() const {
    // The callback may be empty: DomainList creates its rows without one and sets it afterwards.
    if (onToggle_) {
        onToggle_();
    }
}

QMenu* DomainRow::makeContextMenu(QWidget* parent) const {
    auto* menu = new Menu(parent);
    // The action keeps its own copy of the toggle: the row may be reused for another domain while
    // the menu is open.
    menu->addAction(QString::fromStdString(model_.menuTitle), menu, [toggle = onToggle_] {
        if (toggle) {
            toggle();
        }
    });
    return menu;
}

void DomainRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = makeContextMenu(this);
    // popup() returns at once, so the menu has to delete itself when it closes. Otherwise each
    // right click would leave one behind for as long as the row lives.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

// Both targets are grown by 2 pixels on each side to make them easier to hit, and the days text
// wins where they overlap. An empty string means there is no tip at this point.
QString DomainRow::toolTipAt(QPoint point) const {
    const Geometry& g = layout().geometry;
    if (g.days.adjusted(-2, -2, 2, 2).contains(point)) {
        return QString::fromStdString(detail::DomainRowModel::daysTooltip(domain_));
    }
    if (g.renew && g.renew->adjusted(-2, -2, 2, 2).contains(point)) {
        return QString::fromLatin1(detail::DomainRowModel::autoRenewTooltip);
    }
    return {};
}

bool DomainRow::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty()) {
            QToolTip::hideText();
            // An ignored tooltip event is offered to the parent widget, which may have a tip of
            // its own.
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, this);
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace tw
