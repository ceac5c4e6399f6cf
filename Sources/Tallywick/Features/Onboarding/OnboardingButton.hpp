// The walkthrough's push buttons at the large control size: the bordered prominent look (accent
// ground, light text) for the main action, the standard bordered look otherwise. None of them takes
// Return by itself; the view decides which action Return triggers.
#pragma once

#include <QString>

class QPushButton;

namespace tw {

struct OnboardingButton {
    static QPushButton* make(const QString& title, bool prominent);
    // Switches a button between the two looks (the footer's main button changes with the page).
    static void setProminent(QPushButton& button, bool prominent);
};

} // namespace tw
