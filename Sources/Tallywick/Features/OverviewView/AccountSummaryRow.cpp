// The overview's account line: layout, in-place updates, hover fade and the click.
#include "Features/OverviewView/AccountSummaryRow.hpp"

#include "AppKit/AccessibilitySettings.hpp"
#include "DesignSystem/ProviderDot.hpp"
#include "DesignSystem/RollingNumber.hpp"
#include "DesignSystem/Tokens.hpp"
#include "DesignSystem/UsageBar.hpp"
#include "Features/OverviewView/AccountSummaryRowModel.hpp"
#include "DesignSystem/ElidedLabel.hpp"
#include "Features/OverviewView/OverviewPalette.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace tw {
namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// A small filled circle: the live-activity mark.
class LiveDot : public QWidget {
public:
    explicit LiveDot(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(5, 5);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Tokens::Colors::success());
        painter.drawEllipse(QRectF(rect()));
    }
};

// The trailing chevron at 9 pt, semibold.
class Chevron : public QWidget {
public:
    explicit Chevron(QWidget* parent)
        : QWidget(parent) {
        // Rounded up to whole pixels; the image is then drawn over this full square.
        const int side = static_cast<int>(std::ceil(SymbolTable::boxSize(9)));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QImage image = SymbolTable::image("chevron.right", 9, Tokens::Colors::tertiaryText(palette()),
                                                SymbolWeight::semibold, devicePixelRatioF());
        painter.drawImage(QRectF(rect()), image);
    }
};

// Captures the colour's name and looks it up when called, so a label given this role can follow
// the palette instead of keeping a colour from when it was built.
detail::TokenLabel::ColorRole role(detail::OverviewColor name) {
    return [name](const QPalette& palette) { return detail::OverviewPalette::color(name, palette); };
}

} // namespace

// Builds both forms of the row, with the bar and with the second line, and leaves it to setTexts
// at the end to show the right one. Later updates take that same path, so first display and update
// cannot drift apart.
AccountSummaryRow::AccountSummaryRow(const detail::AccountSummaryRowModel& texts, uint32_t accentHex,
                                     const std::string& providerID, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , texts_(std::make_unique<detail::AccountSummaryRowModel>(texts))
    , action_(std::move(action))
    , hoverFade_(this) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);

    auto* dotBox = new QWidget(this);
    // The 8-pixel dot is centred in a 16-pixel column, 4 on either side, which gives the text
    // beside it a fixed start.
    dotBox->setFixedWidth(16);
    auto* dotLayout = new QHBoxLayout(dotBox);
    dotLayout->setContentsMargins(0, 0, 0, 0);
    dotLayout->addWidget(new ProviderDot(accentHex, providerID, 8, dotBox), 0, Qt::AlignCenter);
    row->addWidget(dotBox);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(4);
    label_ = new detail::ElidedLabel(qt(texts.label), Tokens::Typography::title(),
                                     role(detail::OverviewColor::primaryText), this);
    liveDot_ = new LiveDot(this);
    stale_ = new detail::TokenLabel(QStringLiteral("stale"), Tokens::Typography::caption(),
                                    role(detail::OverviewColor::tertiaryText), this);
    // The marks follow the name; the name gives up width first when the line is short.
    titleLine->addWidget(label_, 0);
    titleLine->addWidget(liveDot_, 0, Qt::AlignVCenter);
    titleLine->addWidget(stale_, 0, Qt::AlignVCenter);
    // Takes up the width left over, so the marks stay next to a short name instead of moving to
    // the trailing edge.
    titleLine->addStretch(1);
    lines->addLayout(titleLine);
    // The bar and the second line are both created and sit one above the other in the layout.
    // Exactly one is shown at a time, and the hidden one takes up no room.
    bar_ = new UsageBar(texts.usedPercent, texts.severity, 3, this);
    subtitle_ = new detail::ElidedLabel(qt(texts.subtitle), Tokens::Typography::caption(),
                                        role(detail::OverviewColor::tertiaryText), this);
    lines->addWidget(bar_);
    lines->addWidget(subtitle_);
    row->addLayout(lines, 1);

    row->addSpacing(4);
    headline_ = new RollingNumber(qt(texts.headline), Tokens::Typography::metric(), role(texts.headlineColor), this);
    row->addWidget(headline_, 0, Qt::AlignVCenter);
    row->addWidget(new Chevron(this), 0, Qt::AlignVCenter);

    // The row is one button: every part lets the pointer through to it.
    for (QWidget* child : findChildren<QWidget*>()) {
        // The search goes through nested children too, so it reaches the dot inside its box. It
        // has to run after the whole row is built: a child added later would catch clicks itself
        // until given this attribute.
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Reads action_ at the moment of the click, so setAction takes effect without a new
    // connection. An empty action is skipped.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) {
            action_();
        }
    });
    setTexts(texts);
}

// Defined here because the header only declares the model type, and the unique_ptr needs the
// complete type to delete it.
AccountSummaryRow::~AccountSummaryRow() = default;

// Copies the model and passes its values to the existing child widgets, creating none. The hover
// state and a fade in progress are not touched, which is what lets them outlast an update.
void AccountSummaryRow::setTexts(const detail::AccountSummaryRowModel& texts) {
    *texts_ = texts;
    label_->setText(qt(texts.label));
    // A hidden mark leaves the line's layout, so the next one moves up to the name without a gap.
    liveDot_->setVisible(texts.showsLiveDot);
    stale_->setVisible(texts.showsStale);
    bar_->setVisible(texts.showsBar());
    // A bar that is not shown is not fed: it keeps its last share and severity until a model that
    // shows it arrives.
    if (texts.showsBar()) {
        bar_->setPercent(texts.usedPercent);
        bar_->setSeverity(texts.severity);
    }
    subtitle_->setVisible(!texts.showsBar());
    // Set even while the bar stands in its place, so the label is up to date if it is shown again.
    subtitle_->setText(qt(texts.subtitle));
    headline_->setValue(qt(texts.headline));
    headline_->setColorRole(role(texts.headlineColor));
    setToolTip(qt(texts.subtitle));
    // The label and the figure read as one phrase, such as "Shop, 45%". The live and stale marks
    // are not part of it.
    setAccessibleName(qt(texts.label + ", " + texts.headline));
    update();
}

void AccountSummaryRow::setAction(std::function<void()> action) {
    action_ = std::move(action);
}

QString AccountSummaryRow::subtitle() const {
    return qt(texts_->subtitle);
}

// Comes from the number widget, whereas subtitle() and showsBar() answer from the stored model.
QString AccountSummaryRow::headline() const {
    return headline_->value();
}

bool AccountSummaryRow::showsBar() const {
    return texts_->showsBar();
}

QSize AccountSummaryRow::sizeHint() const {
    // The width of 320 is a preference that the expanding policy can exceed. The height policy is
    // fixed, so the height follows the layout and with it the choice of bar or second line.
    return {320, layout()->sizeHint().height()};
}

void AccountSummaryRow::paintEvent(QPaintEvent*) {
    // At rest the row paints nothing itself, and whatever lies behind it shows through.
    if (hoverOpacity_ <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Opacity is applied to the primary colour of the palette, so the tint contrasts with light
    // and dark grounds alike. The children are painted later and stay on top of it.
    painter.setBrush(Tokens::Colors::withOpacity(Tokens::Colors::primary(palette()), hoverOpacity_));
    painter.drawRoundedRect(QRectF(rect()), Tokens::Radius::card, Tokens::Radius::card);
}

void AccountSummaryRow::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void AccountSummaryRow::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

// Both pointer events end here. A repeat of the current state returns early and does not start the
// fade again.
void AccountSummaryRow::setHovering(bool hovering) {
    if (hovering_ == hovering) {
        return;
    }
    hovering_ = hovering;
    // Starts from the opacity reached so far, not from an end value, so turning back midway does
    // not jump: leaving at 0.03 fades from 0.03 to 0 and is at 0.015 when progress is one half.
    const double from = hoverOpacity_;
    const double to = hovering ? 0.06 : 0.0;
    // Looked up at each change of hover, so a new reduce-motion setting counts from the next one.
    const auto fade = Tokens::Motion::respecting(AccessibilitySettings::reduceMotion(), Animation::easeOut(0.12));
    // The start and end are captured by value; reading hoverOpacity_ as the start inside the step
    // would compound, because the step itself writes it.
    hoverFade_.run(fade, [this, from, to](double progress) {
        hoverOpacity_ = from + (to - from) * progress;
        update();
    });
}

} // namespace tw
