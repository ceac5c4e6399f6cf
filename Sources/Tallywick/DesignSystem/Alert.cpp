// The question box's layout and answers.
#include "DesignSystem/Alert.hpp"

#include "DesignSystem/GlassButton.hpp"
#include "DesignSystem/GlassSurface.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tw {
namespace {

// Builds a dialog from a symbol, a title, an explanation and a growing row of answers, and turns
// whichever answer is given into one signal and one dialog result. The constructor lays out
// everything but the buttons, which addButton appends afterwards. A click emits buttonClicked and
// then closes through done(), with Rejected for the escape button and Accepted for the others.
// Escape and closing the window arrive in reject(), which clicks the escape button when there is
// one, so they take the same path.
constexpr double symbolSize = 28;

// The alert's symbol in the warning orange, drawn at the widget's own pixel ratio.
class AlertSymbol final : public QWidget {
public:
    explicit AlertSymbol(std::string symbol)
        : symbol_(std::move(symbol)) {
        const int side = static_cast<int>(std::ceil(SymbolTable::boxSize(symbolSize)));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Fetched anew on each paint, so a changed palette or a move to a screen with another
        // pixel ratio shows at the next repaint. A null image leaves the square blank.
        const QImage image =
            SymbolTable::image(symbol_, symbolSize, Tokens::Colors::severity(UsageSeverityToken::warning, palette()),
                               SymbolWeight::medium, devicePixelRatioF());
        if (!image.isNull()) {
            QPainter(this).drawImage(QRectF(rect()), image);
        }
    }

private:
    std::string symbol_;
};

} // namespace

Alert::Alert(QWidget* parent, std::string symbol)
    : QDialog(parent)
    , title_(new detail::TokenLabel(QString(), Tokens::Typography::title(), Tokens::Colors::primary))
    , message_(new detail::TokenLabel(QString(), Tokens::Typography::body(), Tokens::Colors::secondaryText))
    , buttonRow_(new QHBoxLayout) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(static_cast<int>(Tokens::Space::medium));

    auto* words = new QVBoxLayout;
    words->setSpacing(static_cast<int>(Tokens::Space::tight));
    for (QLabel* label : {title_, message_}) {
        // Without this a QLabel guesses the format, and a text holding something like <b> would be
        // shown as markup.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        words->addWidget(label);
    }
    auto* head = new QHBoxLayout;
    head->setSpacing(static_cast<int>(Tokens::Space::medium));
    head->addWidget(new AlertSymbol(std::move(symbol)), 0, Qt::AlignTop);
    head->addLayout(words, 1);
    column->addLayout(head);

    buttonRow_->setSpacing(static_cast<int>(Tokens::Space::small));
    // The stretch goes in before any button; addButton appends after it, which keeps the answers
    // pushed to the trailing edge.
    buttonRow_->addStretch(1);
    column->addLayout(buttonRow_);

    auto* surface = new GlassSurface(VisualEffectMaterial::popover, 0, content);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(surface);
    // Wide enough for a sentence per line, never as wide as the window it asks about.
    content->setMinimumWidth(340);
    setMaximumWidth(440);
}

void Alert::setText(const QString& text) {
    title_->setText(text);
    setWindowTitle(text);
}

QString Alert::text() const {
    return title_->text();
}

void Alert::setInformativeText(const QString& text) {
    message_->setText(text);
    // A hidden label takes neither height nor spacing in the layout, so a title without an
    // explanation leaves no gap below it.
    message_->setVisible(!text.isEmpty());
}

QString Alert::informativeText() const {
    return message_->text();
}

QPushButton* Alert::addButton(const QString& title, Role role) {
    auto* button = new QPushButton(title);
    // Push buttons in a QDialog are auto-default from the start, so Return could press whichever
    // has the focus. With that off, Return goes to the button given to setDefaultButton.
    button->setAutoDefault(false);
    glassButton(*button, role == Role::default_);
    if (role == Role::destructive) {
        // The plain form with the error colour: the answer that cannot be taken back says so.
        const QColor error = Tokens::Colors::error();
        button->setStyleSheet(button->styleSheet() +
                              QStringLiteral("QPushButton { color: rgb(%1, %2, %3); font-weight: 600; }")
                                  .arg(error.red())
                                  .arg(error.green())
                                  .arg(error.blue()));
    }
    // escape_ is compared at the moment of the click, so setEscapeButton may be called after the
    // button was added. Slots of buttonClicked run before done() closes the dialog.
    connect(button, &QPushButton::clicked, this, [this, button] {
        Q_EMIT buttonClicked(button);
        done(button == escape_ ? QDialog::Rejected : QDialog::Accepted);
    });
    buttonRow_->addWidget(button);
    // buttons_ and roles_ grow together: buttonRole finds a role by the button's index, so neither
    // may change without the other.
    buttons_.push_back(button);
    roles_.push_back(role);
    return button;
}

std::vector<QAbstractButton*> Alert::buttons() const {
    return {buttons_.begin(), buttons_.end()};
}

Alert::Role Alert::buttonRole(const QAbstractButton* button) const {
    for (size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i] == button) {
            return roles_[i];
        }
    }
    return Role::cancel;
}

void Alert::setDefaultButton(QPushButton* button) {
    for (QPushButton* each : buttons_) {
        each->setDefault(each == button);
    }
    if (button != nullptr) {
        button->setFocus();
    }
}

void Alert::setEscapeButton(QPushButton* button) {
    escape_ = button;
}

void Alert::reject() {
    // Escape or the window's close button is the escape answer, as if it had been pressed.
    if (escape_ != nullptr) {
        // The click ends in done(), which does not call reject(), so this cannot recurse.
        escape_->click();
        return;
    }
    QDialog::reject();
}

} // namespace tw
