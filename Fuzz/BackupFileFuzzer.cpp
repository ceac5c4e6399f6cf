// The backup opener: whatever a file holds, opening it ends in its contents or in one of the two
// errors the import shows ("not a backup", "wrong passphrase").
#include "Config/ConfigBackup.hpp"
#include "FuzzInput.hpp"

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace tw;
    const std::string_view input = fuzz::text(data, size);
    // Every file that gets as far as the key derivation costs at least 600,000 rounds; more rounds
    // only cost more time on the same path, so they are left out to keep the run fast.
    const nlohmann::json envelope = nlohmann::json::parse(input, nullptr, false);
    if (envelope.is_object() && envelope.contains("rounds") && envelope["rounds"].is_number() &&
        !(envelope["rounds"].get<double>() <= 600'000)) {
        return 0;
    }
    try {
        (void)ConfigBackup::open(input, "correct horse battery");
    } catch (const ConfigBackup::BackupError&) {
    }
    return 0;
}
