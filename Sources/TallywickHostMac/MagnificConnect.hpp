// The browser sign-in that gives a Magnific account its OAuth grant for the MCP balance: discover
// the MCP server's authorization server, open the loopback listener, register a fresh client, send
// the browser to the authorization page, wait for the redirect, check it, trade the code for tokens
// and hand everything back as one grant. Nothing here touches the keychain or the configuration:
// the caller stores the grant's JSON text (`encode`) as the account's second secret.
#pragma once

#include "Foundation/URL.hpp"
#include "HostAPI/FetchSecrets.hpp"
#include "HostAPI/HTTPAPI.hpp"
#include "HostAPI/LoggerAPI.hpp"
#include "Providers/Magnific/MagnificGrant.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct MagnificConnect {
    // Shows the authorization page; called once, from the signing-in thread, only after discovery,
    // the listener and the registration succeeded.
    using OpenURL = std::function<void(const URL&)>;

    MagnificConnect() = delete;

    // How long the browser has to come back, in seconds.
    static constexpr double redirectWait = 300;
    // The most user-perceived characters of the browser's "error" value that a failure quotes.
    static constexpr std::size_t errorDetailLimit = 200;

    static constexpr std::string_view clientName = "Tallywick";
    // The scopes asked for; "offline_access" joins them when the server lists it among its scopes.
    static const std::vector<std::string>& scopes();
    // The MCP host and the authorization server's host, in this order.
    static std::vector<std::string> allowedHosts();

    // The sign-in against the service's MCP endpoint. By default the page opens in the user's
    // browser (openExternalURL), its outcome ignored.
    static MagnificGrant connect(const HTTPAPI& http, const LoggerAPI& logger,
                                 const OpenURL& openURL = &MagnificConnect::openInBrowser);
    // The same sign-in against any resource, reaching only `allowedHosts` besides the endpoints the
    // authorization server names.
    //
    // Throws the failures of discovery, the listener, registration, the authorization URL, the wait
    // and the exchange unchanged; registrationFailed without a dynamic registration endpoint;
    // discoveryFailed, without opening anything, when the authorization page is not https; and for
    // the redirect, checked in this order: tokenRequestFailed with the browser's "error" (control
    // characters dropped, at most 200 characters), stateMismatch, userCancelled without a code.
    // Every way out from the listener on closes it, so its port is free when this returns.
    //
    // The redirect must come back within `redirectWait` seconds. Every secret the sign-in handles
    // (the client secret, the verifier, the code, the tokens, the credentials of its requests) is
    // blanked from what it logs and from the failure it throws.
    static MagnificGrant connect(const URL& resourceURL, const std::vector<std::string>& allowedHosts,
                                 const HTTPAPI& http, const LoggerAPI& logger, const OpenURL& openURL,
                                 double redirectWait = MagnificConnect::redirectWait);

    // The grant's stored form: compact JSON, absent optionals left out, the expiry in seconds since
    // 2001. Throws the encoder's failure unchanged, or tokenRequestFailed "could not encode the grant"
    // when the text is not UTF-8.
    static std::string encode(const MagnificGrant& grant);

private:
    static void openInBrowser(const URL& url);
    static MagnificGrant signIn(const URL& resourceURL, const std::vector<std::string>& allowedHosts,
                                const HTTPAPI& http, const LoggerAPI& logger, const OpenURL& openURL,
                                double redirectWait, detail::FetchSecrets& secrets);
};

} // namespace tw
