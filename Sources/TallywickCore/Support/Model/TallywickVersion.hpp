// The one source of the product's version facts: short version, build number, their display form,
// the User-Agent of every outgoing request, and the environment badge of this process.
#pragma once

#include "Support/Model/AppEnvironment.hpp"

#include <string>

namespace tw {

struct TallywickVersion {
    static const std::string& productName(); // "Tallywick", as the product names itself to servers
    static const std::string& short_();      // "0.1.0"
    static const std::string& build();       // "20"; the update check reads it as a base-10 integer
    static const std::string& display();     // "0.1.0 (20)"
    static const std::string& userAgent();   // "Tallywick/0.1.0"
    // Resolved once from the process environment and the build kind (debug unless NDEBUG).
    static const AppEnvironment& environment();
    static bool isDebugBuild();
};

} // namespace tw
