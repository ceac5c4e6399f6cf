// Layout of a provider card.
#include "Features/Settings/ProviderCard.hpp"

#include "DesignSystem/CapsuleLabel.hpp"
#include "DesignSystem/ElidedLabel.hpp"
#include "DesignSystem/GlassButton.hpp"
#include "DesignSystem/ProviderDot.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/Settings/ProvidersPaneModel.hpp"
#include "Foundation/RawEnum.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

namespace {

// The documentation link: caption text in the accent colour that opens its address on a click.
class LinkLabel : public detail::TokenLabel {
public:
    // Lays out one provider as a card, from the header row down to the documentation link, and
    // leaves out the parts that do not apply to it. The constructor builds everything except the
    // account count, which starts blank until setAccountCount supplies it. The card acts on
    // nothing itself: the Add button and the link call the handlers passed in, and either handler
    // may be empty. The widgets are children of the card, so Qt deletes them with it and the
    // member pointers own nothing.
    LinkLabel(const QString& text, std::function<void()> open, QWidget* parent)
        : TokenLabel(
              text, Tokens::Typography::caption(),
              [](const QPalette& palette) { return palette.color(QPalette::Highlight); }, parent)
        , open_(std::move(open)) {
        setCursor(Qt::PointingHandCursor);
        // Maximum stops a layout from widening the label beyond its text, so blank space beside
        // the words does not count as the link.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

protected:
    // Acts on release rather than press, and only inside the label, so dragging off the link
    // before letting go cancels the click.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && open_) {
            open_();
        }
        TokenLabel::mouseReleaseEvent(event);
    }

private:
    std::function<void()> open_;
};

detail::TokenLabel* wrappingNote(const std::string& text, QWidget* parent) {
    auto* label = new detail::TokenLabel(QString::fromStdString(text), Tokens::Typography::caption(),
                                         Tokens::Colors::tertiaryText, parent);
    label->setWordWrap(true);
    return label;
}

QIcon plusIcon(const QPalette& palette) {
    const QImage image = SymbolTable::image("plus", 11, palette.color(QPalette::ButtonText), SymbolWeight::semibold, 2);
    return QIcon(QPixmap::fromImage(image));
}

// The capsule that marks a provider listed by name only: small caption text on a faint fill, like
// the account tags, so it reads as a fact about the provider rather than an error.
QWidget* listedOnlyCapsule(const ProviderDescriptor& descriptor, QWidget* parent) {
    // Null means the provider's service is read and needs no mark; the caller must test for it
    // before adding the result to a layout.
    if (ProviderCoverage::readsService(descriptor)) {
        return nullptr;
    }
    QFont font = Tokens::Typography::caption();
    font.setPixelSize(10);
    font.setWeight(QFont::Medium);
    // The mark is a string view, which need not end in a null character, so its length is passed
    // along with its data.
    auto* mark = new detail::CapsuleLabel(
        QString::fromUtf8(ProviderCoverage::listedOnlyMark.data(),
                          static_cast<qsizetype>(ProviderCoverage::listedOnlyMark.size())),
        font, 7,
        [](const QPalette& palette) { return Tokens::Colors::withOpacity(Tokens::Colors::primary(palette), 0.07); },
        [](const QPalette& palette) { return Tokens::Colors::secondaryText(palette); }, parent);
    mark->setToolTip(QString::fromStdString(ProviderCoverage::note(descriptor).value_or("")));
    return mark;
}

} // namespace

// No member keeps the descriptor, so a card does not follow later changes to it and has to be
// rebuilt to show them.
ProviderCard::ProviderCard(const ProviderDescriptor& descriptor, std::function<void()> onAdd,
                           std::function<void(const std::string&)> openLink, QWidget* parent)
    : GlassCard(nullptr, parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(4);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new ProviderDot(descriptor.accentHex, std::string(rawValue(descriptor.id)), 10, this), 0,
                      Qt::AlignVCenter);
    header->addWidget(new detail::TokenLabel(QString::fromStdString(descriptor.displayName),
                                             Tokens::Typography::title(), Tokens::Colors::primary, this));
    mark_ = listedOnlyCapsule(descriptor, this);
    if (mark_) {
        header->addWidget(mark_, 0, Qt::AlignVCenter);
    }
    // The stretch takes the free width, keeping the name and its capsule together on the left and
    // pushing the count and the button to the right edge.
    header->addStretch(1);
    count_ = new detail::TokenLabel(QString(), Tokens::Typography::caption(), Tokens::Colors::tertiaryText, this);
    header->addWidget(count_);
    add_ = new QPushButton(QStringLiteral("Add"), this);
    add_->setFont(Tokens::Typography::caption());
    add_->setIcon(plusIcon(palette()));
    add_->setIconSize(QSize(11, 11));
    // In a dialog, push buttons are auto-default unless told otherwise, and Enter could then press
    // Add.
    add_->setAutoDefault(false);
    glassButton(*add_, false);
    add_->setToolTip(QString::fromStdString(ProvidersPaneModel::addTooltip(descriptor)));
    // The connection owns the moved handler, and naming the card as context ends the connection
    // when the card is destroyed.
    connect(add_, &QPushButton::clicked, this, [onAdd = std::move(onAdd)] {
        if (onAdd) {
            onAdd();
        }
    });
    header->addWidget(add_);
    stack->addLayout(header);

    meter_ = new detail::TokenLabel(QString::fromStdString(ProvidersPaneModel::meterLine(descriptor)),
                                    Tokens::Typography::caption(), Tokens::Colors::secondaryText, this);
    meter_->setWordWrap(true);
    stack->addWidget(meter_);

    for (const std::string& note : ProvidersPaneModel::notes(descriptor)) {
        notes_.push_back(wrappingNote(note, this));
        stack->addWidget(notes_.back());
    }

    // A column of its own lets the endpoint lines sit 1 pixel apart instead of the 4 used between
    // the card's other parts.
    auto* endpoints = new QVBoxLayout;
    endpoints->setContentsMargins(0, 1, 0, 0);
    endpoints->setSpacing(1);
    QFont mono = Tokens::Typography::caption();
    mono.setFamily(QStringLiteral("monospace"));
    // The style hint lets Qt fall back to another fixed-width font where no family has the
    // requested name.
    mono.setStyleHint(QFont::Monospace);
    for (const EndpointDoc& endpoint : ProvidersPaneModel::endpoints(descriptor)) {
        // Eliding in the middle keeps both the start and the end of a long address readable.
        auto* line = new detail::ElidedLabel(QString::fromStdString(endpoint.display()), mono,
                                             Tokens::Colors::tertiaryText, Qt::ElideMiddle, this);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->setToolTip(QString::fromStdString(endpoint.purpose));
        // Ignored drops the text's own width from the layout's reckoning, so a long endpoint is
        // shortened to fit instead of forcing the card wider.
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        endpoints_.push_back(line);
        endpoints->addWidget(line);
    }
    stack->addLayout(endpoints);

    if (const std::optional<std::string> address = ProvidersPaneModel::documentationLink(descriptor)) {
        // The closure takes its own copy of the address because the optional ends with this if
        // statement, while a click can come much later.
        link_ = new LinkLabel(
            QString::fromStdString(ProvidersPaneModel::documentationTitle(descriptor)),
            [openLink = std::move(openLink), address = *address] {
                if (openLink) {
                    openLink(address);
                }
            },
            this);
        link_->setToolTip(QString::fromStdString(*address));
        stack->addWidget(link_, 0, Qt::AlignLeft);
    }
}

// The button pointer is tested because a palette change could arrive before the constructor has
// created the button.
void ProviderCard::changeEvent(QEvent* event) {
    GlassCard::changeEvent(event);
    // The plus is drawn in the button's text colour, so it follows a change of appearance.
    if (event->type() == QEvent::PaletteChange && add_) {
        add_->setIcon(plusIcon(palette()));
    }
}

// The text is shown exactly as given, so the caller words the whole phrase and calls again
// whenever the number changes.
void ProviderCard::setAccountCount(const std::string& text) {
    count_->setText(QString::fromStdString(text));
}

} // namespace tw
