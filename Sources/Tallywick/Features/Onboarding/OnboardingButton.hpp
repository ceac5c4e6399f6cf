// The walkthrough's push buttons at the large control size: the bordered prominent look (accent
// ground, light text) for the main action, the standard bordered look otherwise, each with a
// disabled look that reads as held back in both appearances. None takes Return by itself; the view
// decides which action Return triggers.
#pragma once

#include <QColor>
#include <QPalette>
#include <QPushButton>

namespace tw {

class OnboardingButton : public QPushButton {
    Q_OBJECT

public:
    OnboardingButton(const QString& title, bool prominent, QWidget* parent = nullptr);

    // The colours of one kind of button in one state, against `palette`.
    struct Look {
        QColor ground;
        QColor text;
        QColor border;
    };
    static Look look(bool prominent, bool enabled, const QPalette& palette);

    // The footer's main button changes its look with the page.
    void setProminent(bool prominent);
    bool isProminent() const { return prominent_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    bool prominent_;
    bool restyling_ = false;
};

} // namespace tw
