// The walkthrough's push buttons at the large control size: the bordered prominent look (accent
// ground, light text) for the main action, the standard bordered look otherwise, each with a
// disabled look that stays legible in both appearances. None takes Return by itself; the view
// decides which action Return triggers.
#pragma once

#include <QPushButton>

namespace tw {

class OnboardingButton : public QPushButton {
    Q_OBJECT

public:
    OnboardingButton(const QString& title, bool prominent, QWidget* parent = nullptr);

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
