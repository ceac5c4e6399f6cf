// Version constants and the badge of this process.
#include "Support/Model/TallywickVersion.hpp"

namespace tw {

// Holds the version strings as function-local statics, each built on first call and returned by
// reference. The longer forms call the shorter ones, so a changed number reaches them all without
// depending on initialisation order.
const std::string& TallywickVersion::productName() {
    static const std::string value = "Tallywick";
    return value;
}

const std::string& TallywickVersion::short_() {
    static const std::string value = "0.1.0";
    return value;
}

const std::string& TallywickVersion::build() {
    static const std::string value = "20";
    return value;
}

const std::string& TallywickVersion::display() {
    static const std::string value = short_() + " (" + build() + ")";
    return value;
}

const std::string& TallywickVersion::userAgent() {
    static const std::string value = productName() + "/" + short_();
    return value;
}

bool TallywickVersion::isDebugBuild() {
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

const AppEnvironment& TallywickVersion::environment() {
    // The environment is read on the first call only; later changes to it do not alter the badge.
    static const AppEnvironment value = AppEnvironment::resolve(processEnvironment(), isDebugBuild());
    return value;
}

} // namespace tw
