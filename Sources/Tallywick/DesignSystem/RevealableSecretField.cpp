// Secret field behaviour.
#include "DesignSystem/RevealableSecretField.hpp"

#include "DesignSystem/SecretFieldPresentation.hpp"
#include "DesignSystem/Tokens.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>
#include <QToolButton>

namespace tw {
namespace {

QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

RevealableSecretField::RevealableSecretField(const QString& placeholder, QWidget* parent)
    : QWidget(parent)
    , field_(new QLineEdit)
    , eye_(new QToolButton) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(static_cast<int>(Tokens::Space::tight));

    field_->setPlaceholderText(placeholder);
    field_->setEchoMode(QLineEdit::Password);
    field_->setFont(Tokens::Typography::body());
    // A bullet of the text's own size: the default mask glyph is a large disc.
    field_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    // Focus always lands in the field, never on the eye button.
    setFocusProxy(field_);
    row->addWidget(field_, 1);

    eye_->setAutoRaise(true);
    eye_->setFixedSize(22, 22);
    eye_->setFocusPolicy(Qt::NoFocus);
    eye_->setCursor(Qt::PointingHandCursor);
    eye_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    row->addWidget(eye_, 0, Qt::AlignVCenter);

    connect(field_, &QLineEdit::textChanged, this, &RevealableSecretField::textChanged);
    connect(eye_, &QToolButton::clicked, this, &RevealableSecretField::toggle);
    present();
}

QString RevealableSecretField::text() const {
    return field_->text();
}

void RevealableSecretField::setText(const QString& text) {
    field_->setText(text);
}

void RevealableSecretField::toggle() {
    revealed_ = !revealed_;
    field_->setEchoMode(revealed_ ? QLineEdit::Normal : QLineEdit::Password);
    present();
    field_->setFocus(Qt::OtherFocusReason);
}

void RevealableSecretField::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        present();
    }
}

void RevealableSecretField::present() {
    // No prediction, learning or capitalisation for a key, whichever way it is shown. Changing the
    // echo mode resets these hints, so they are set again after every switch.
    field_->setInputMethodHints(field_->inputMethodHints() | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                Qt::ImhNoAutoUppercase);
    const auto presentation = detail::SecretFieldPresentation::forState(revealed_);
    const QImage symbol = SymbolTable::image(presentation.symbolName, 12, Tokens::Colors::secondaryText(palette()),
                                             SymbolWeight::regular, devicePixelRatioF());
    eye_->setIcon(QIcon(QPixmap::fromImage(symbol)));
    const double side = SymbolTable::boxSize(12);
    eye_->setIconSize(QSize(static_cast<int>(side), static_cast<int>(side)));
    eye_->setProperty("symbolName", qt(presentation.symbolName));
    eye_->setToolTip(qt(presentation.tooltip));
    eye_->setAccessibleName(qt(presentation.accessibleLabel));
}

} // namespace tw
