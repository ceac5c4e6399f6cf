// The look of a push button that would take the glass button style where the system offers one. This
// system has no glass material, so a prominent button is filled with the accent colour (the bordered
// prominent look) and any other button keeps the platform's default push-button look untouched.
#pragma once

class QPushButton;

namespace tw {

// Styles `button`; a non-prominent button is left exactly as it was.
void glassButton(QPushButton& button, bool prominent);

} // namespace tw
