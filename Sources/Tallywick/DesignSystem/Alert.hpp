// The application's own question box: a small dialog on the design system's glass ground with a
// symbol, a title and an explanation in the design's type, and its answers as the design's buttons
// (the default one prominent, a destructive one in the error colour, the rest in the plain form),
// in place of the platform's message box. Text is always shown as plain text.
#pragma once

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace tw {

class Alert : public QDialog {
    Q_OBJECT

public:
    enum class Role { destructive, cancel, default_ };

    explicit Alert(QWidget* parent = nullptr, std::string symbol = "exclamationmark.triangle.fill");

    void setText(const QString& text);
    QString text() const;
    void setInformativeText(const QString& text);
    QString informativeText() const;

    // Buttons stand in the order added, at the trailing edge.
    QPushButton* addButton(const QString& title, Role role);
    std::vector<QAbstractButton*> buttons() const;
    // The role `button` was added with; cancel for a button that is not the alert's.
    Role buttonRole(const QAbstractButton* button) const;
    // The button that Return presses, and the one that Escape presses (the dialog's closing is that answer).
    void setDefaultButton(QPushButton* button);
    void setEscapeButton(QPushButton* button);

Q_SIGNALS:
    // An answer was pressed, just before the dialog closes.
    void buttonClicked(QAbstractButton* button);

public Q_SLOTS:
    void reject() override;

private:
    QLabel* title_;
    QLabel* message_;
    QHBoxLayout* buttonRow_;
    std::vector<QPushButton*> buttons_;
    std::vector<Role> roles_;
    QPushButton* escape_ = nullptr;
};

} // namespace tw
