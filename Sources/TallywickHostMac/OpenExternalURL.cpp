// Handing an https address to xdg-open as its only argument.
#include "OpenExternalURL.hpp"

#include "Foundation/ProcessLauncher.hpp"
#include "Foundation/Text.hpp"

namespace tw {

namespace {

bool isOpenable(const URL& url) {
    return url.scheme() && Text::asciiLowercased(*url.scheme()) == "https" && url.host() && !url.host()->empty();
}

} // namespace

bool openExternalURL(const URL& url) {
    if (!isOpenable(url)) {
        return false;
    }
    return launchDetached("xdg-open", {url.absoluteString()});
}

} // namespace tw
