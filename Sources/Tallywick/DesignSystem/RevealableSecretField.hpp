// The input for API keys and other secrets: masked by default, with an eye button that shows the
// value in plain text and hides it again. One line edit switches its echo mode, so the text, the
// cursor and the keyboard focus survive every switch and assistive technologies see one field. The
// value belongs to the caller (text() and textChanged); the view never stores, logs or copies it.
#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace tw {

class RevealableSecretField : public QWidget {
    Q_OBJECT

public:
    explicit RevealableSecretField(const QString& placeholder, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    bool isRevealed() const { return revealed_; }
    // Switches between masked and plain text and puts the keyboard focus into the field.
    void toggle();

    QLineEdit* field() const { return field_; }
    QToolButton* eyeButton() const { return eye_; }

Q_SIGNALS:
    void textChanged(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    void present();

    QLineEdit* field_;
    QToolButton* eye_;
    bool revealed_ = false;
};

} // namespace tw
