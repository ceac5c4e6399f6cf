// Resolving the environment badge from TALLYWICK_ENV and the build kind.
#include "Support/Model/AppEnvironment.hpp"

#include "Foundation/Text.hpp"

namespace tw {

// Chooses the environment badge: a usable override decides first, then the build kind, and
// otherwise the shared production value, whose label is absent.
const AppEnvironment& AppEnvironment::production() {
    static const AppEnvironment value;
    return value;
}

const std::string& AppEnvironment::overrideKey() {
    static const std::string key = "TALLYWICK_ENV";
    return key;
}

AppEnvironment AppEnvironment::resolve(const Environment& environment, bool isDebugBuild) {
    // A blank override counts as unset. "prod" in any case hides the badge even in a debug build,
    // while " staging " gives the label "STAGING" and a detail that keeps the typed case.
    if (const auto raw = value(environment, overrideKey())) {
        const std::string trimmed = Text::trimmed(*raw);
        if (!trimmed.empty()) {
            const std::string lower = Text::lowercased(trimmed);
            if (lower == "production" || lower == "prod") {
                return production();
            }
            return AppEnvironment(Text::uppercased(trimmed), overrideKey() + " is set to " + trimmed + ".");
        }
    }
    if (isDebugBuild) {
        return AppEnvironment(std::string("DEBUG"), std::string("An unoptimised build. Not what ships."));
    }
    return production();
}

} // namespace tw
