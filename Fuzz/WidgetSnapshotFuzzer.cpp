// The files the app shares with its widget and keeps for its alerts: the widget snapshot and the
// alert ledger. Their readers catch decoding errors only. A snapshot that decodes must also survive
// what the widget does with it and be written back as a file that reads as the same snapshot.
#include "Alerts/AlertLedger.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "FuzzInput.hpp"
#include "Support/Widget/WidgetSnapshot.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace tw;
    const std::string_view input = fuzz::text(data, size);
    try {
        (void)JSONDecoder().decode<AlertLedger>(input);
    } catch (const DecodingError&) {
    }

    std::optional<WidgetSnapshot> decoded;
    try {
        decoded.emplace(WidgetSnapshot::decode(input));
    } catch (const DecodingError&) {
        return 0;
    }
    const WidgetSnapshot& snapshot = *decoded;
    (void)snapshot.defaultAccount();
    (void)snapshot.balances();
    (void)snapshot.newestFetch();
    (void)snapshot.ledger(std::nullopt);
    for (const WidgetSnapshot::Account& account : snapshot.accounts) {
        (void)snapshot.account(account.id);
    }
    std::string written;
    try {
        written = snapshot.encoded();
    } catch (const std::exception&) {
        // The app skips a snapshot it cannot write; the widget keeps the last one.
        return 0;
    }
    try {
        if (!WidgetSnapshot::decode(written).contentEquals(snapshot)) {
            fuzz::finding("a written widget snapshot reads back different");
        }
    } catch (const DecodingError&) {
        fuzz::finding("a written widget snapshot does not read back");
    }
    return 0;
}
