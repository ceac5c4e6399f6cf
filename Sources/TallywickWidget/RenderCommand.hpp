// `TallywickWidget --render`: draws one widget to a PNG file without placing it, for screenshots and
// tests. --kind (kind string or display name) and --out are required; --family defaults to the kind's
// first size; --snapshot names the file to read (a file that cannot be read gives the preview, as on
// the desktop), --preview draws the gallery's preview; --choice is the settings choice; --scale is
// 1 to 4 (default 2); --appearance is light or dark.
#pragma once

#include <QStringList>

#include <string>

namespace tw {

struct RenderCommand {
    // 0 when the file was written; otherwise 2 for bad arguments, 1 for a failed write, with `error` set.
    static int run(const QStringList& arguments, std::string& error);
};

} // namespace tw
