// Starting another program and leaving it to run on its own: the desktop's opener (xdg-open), the key
// manager, the widget gallery. The program gets an argument vector through posix_spawnp, so no shell
// ever reads a path or an address, and a background wait reaps it so no zombie stays behind.
#pragma once

#include <string>
#include <vector>

namespace tw {

// Starts `program` (a path, or a name searched on PATH) with `arguments`, its standard streams on
// /dev/null, default signal dispositions and an empty signal mask. True when the program was started;
// what it then does is not known here.
bool launchDetached(const std::string& program, const std::vector<std::string>& arguments);

} // namespace tw
