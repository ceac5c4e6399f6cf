// The configuration file: decoding (the store treats any exception as an unreadable file), the
// migration of what decoded, and the file form's round trip: what the store saves must load back
// to a configuration that saves the same bytes.
#include "Config/ConfigStore.hpp"
#include "FuzzInput.hpp"
#include "HostAPI/NullLogger.hpp"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace tw;
    AppConfig decoded;
    try {
        decoded = detail::decodeConfigFile(fuzz::text(data, size));
    } catch (const std::exception&) {
        return 0;
    }
    const AppConfig migrated = ConfigStore::migrate(decoded, NullLogger());
    std::string saved;
    try {
        saved = detail::encodeConfigFile(migrated);
    } catch (const std::exception&) {
        // A save that fails is reported to the user and leaves the file as it was.
        return 0;
    }
    AppConfig reloaded;
    try {
        reloaded = detail::decodeConfigFile(saved);
    } catch (const std::exception&) {
        fuzz::finding("a saved configuration does not load");
    }
    if (detail::encodeConfigFile(reloaded) != saved) {
        fuzz::finding("a saved configuration loads as a different one");
    }
    return 0;
}
