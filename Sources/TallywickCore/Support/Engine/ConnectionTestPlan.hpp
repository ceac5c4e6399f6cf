// What an account's connection test runs, decided from what the user typed into the edit sheet: a
// diagnosis of the stored account when nothing was replaced, otherwise a probe with the typed keys
// and host. Also the endpoint lines the sheet shows with the typed host applied. Neither the plan
// nor running it writes the configuration or the keychain.
#pragma once

#include "Config/AccountConfig.hpp"
#include "Foundation/Date.hpp"
#include "Providers/EndpointDoc.hpp"
#include "Providers/FetchOutcome.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tw {
class UsageCoordinator;
}

namespace tw::detail {

struct ConnectionTestPlan {
    enum class Kind { diagnose, probe };

    Kind kind = Kind::diagnose;
    // Probe only: the replacements as typed (absent: the stored key) and the overrides to use.
    std::optional<std::string> secret;
    std::optional<std::string> secondarySecret;
    std::map<std::string, std::string> overrides;

    // Absent when the provider has no descriptor in this build (nothing is called then). A field
    // holding only spaces counts as a replacement here: only an empty one keeps the stored key. The
    // typed host replaces the stored one even when empty, so an account without a stored host is
    // always probed.
    static std::optional<ConnectionTestPlan> make(const AccountConfig& account, const ProviderDescriptor* descriptor,
                                                  std::string_view secret, std::string_view secondarySecret,
                                                  std::string_view hostOverride);
    // The same with every setting the provider declares as typed (trimmed; an empty one removed), in
    // place of the stored ones; settings that are the same as stored keep the diagnosis.
    static std::optional<ConnectionTestPlan> make(const AccountConfig& account, const ProviderDescriptor* descriptor,
                                                  std::string_view secret, std::string_view secondarySecret,
                                                  const std::map<std::string, std::string>& settings);

    // Blocking; call it off the GUI thread. Absent when the coordinator has no such account.
    std::optional<FetchOutcome> run(UsageCoordinator& coordinator, const UUID& accountID, Date now) const;

    // The line shown for one documented endpoint: its display text, or for a provider that talks to
    // the user's own server, the address the request goes to with the typed host put in (and the
    // typed port and folders where the provider puts them in), or the documented address marked as not set yet while
    // the host is not usable.
    static std::string resolvedEndpoint(const EndpointDoc& endpoint, const ProviderDescriptor& descriptor,
                                        std::string_view hostOverride);

    static constexpr std::string_view unresolvedSuffix = "  (address not set yet)";

    bool operator==(const ConnectionTestPlan&) const = default;
};

} // namespace tw::detail
