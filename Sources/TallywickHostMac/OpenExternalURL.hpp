// The application's one way of showing an outside address in the user's browser: the desktop's
// opener, xdg-open (from xdg-utils), started directly with the address as its only argument, so no
// shell ever reads it. Only https addresses with a host are handed on; file:, javascript:, plain
// http and every other scheme are refused without starting anything.
#pragma once

#include "Foundation/URL.hpp"

namespace tw {

// True when the opener was started. It runs on its own and is reaped in the background; whether the
// browser then shows the page is not known here.
bool openExternalURL(const URL& url);

} // namespace tw
