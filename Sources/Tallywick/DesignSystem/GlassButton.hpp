// The look of a push button that would take the glass button style where the system offers one.
// This system has no glass material, so a prominent button is filled with the accent colour (the
// bordered prominent look) and any other button takes the plain form: a rounded, faintly filled
// capsule-cornered button with a hairline border, never the platform's square push button. Every
// button of the application that is not borderless is drawn by one of the two.
#pragma once

class QPushButton;

namespace tw {

// Styles `button` in the prominent or the plain form; it follows the palette's appearance itself.
void glassButton(QPushButton& button, bool prominent);

} // namespace tw
