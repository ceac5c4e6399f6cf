// A choice made in a popover list reaches its owner only after the popover has closed: the owner
// hides the popover, then hands the rest of the choice here, and it runs on a later turn of the GUI
// thread's event loop, after the current event has been handled. There is no timed delay.
#pragma once

#include <functional>

namespace tw {

struct PopoverPick {
    // Queues `action` on the GUI thread's event loop and returns at once; callable from any thread.
    // Without an application object there is no loop to run it and it is dropped.
    static void afterClosing(std::function<void()> action);
};

} // namespace tw
