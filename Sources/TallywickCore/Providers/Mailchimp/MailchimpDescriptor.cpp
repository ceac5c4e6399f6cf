// The Mailchimp descriptor, built once, and the key's data centre.
#include "Providers/Mailchimp/MailchimpDescriptor.hpp"

#include "Foundation/Text.hpp"
#include "Providers/Mailchimp/MailchimpStrategy.hpp"

#include <algorithm>
#include <memory>

namespace tw {

// Describes the Mailchimp provider and turns an API key into the address it is sent to. dataCentre
// cuts the suffix off the key, and rootURL puts it in front of the fixed API domain, so a key
// ending in "-us14" leads to the host us14.api.mailchimp.com. Each method checks its own part,
// because the resulting host is the one that receives the key. The descriptor is built on first
// use and takes its displayed endpoint from rootURL too.
std::optional<std::string> MailchimpDescriptor::dataCentre(std::string_view key) {
    const std::size_t dash = key.rfind('-');
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    // A key that ends in the dash is fine at this point: substr at the very end gives an empty
    // view, which the next test turns away.
    const std::string_view suffix = key.substr(dash + 1);
    if (suffix.empty() || suffix.size() > maximumDataCentreLength) {
        return std::nullopt;
    }
    const bool plain = std::all_of(suffix.begin(), suffix.end(), [](char c) {
        // Going through unsigned char keeps a byte above 127 in the range 128 to 255. Where char
        // is signed, a direct conversion would turn it into a huge code point instead.
        const auto u = static_cast<char32_t>(static_cast<unsigned char>(c));
        return Text::isASCIILower(u) || Text::isASCIIDigit(u);
    });
    if (!plain) {
        return std::nullopt;
    }
    return std::string(suffix);
}

std::optional<URL> MailchimpDescriptor::rootURL(std::string_view dataCentre) {
    const std::string host = std::string(dataCentre) + "." + std::string(apiDomain);
    std::optional<URL> url = URL::make("https://" + host + std::string(rootPath));
    // Parsing may end the host earlier than intended. Given "us14/a", the parsed host would be
    // "us14" rather than the text built above, and the comparison refuses it.
    if (!url || url->host() != host) {
        return std::nullopt;
    }
    return url;
}

const ProviderDescriptor& MailchimpDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        ProviderDescriptor d;
        d.id = ProviderID::mailchimp;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::contacts;
        d.credentialKind = CredentialKind::apiKey(CredentialField{
            "API key",
            "…-us14",
            "Mailchimp, Account, Extras, API keys. Paste the whole key\n"
            "including the dash and the data centre at the end: that suffix\n"
            "is what says which server the account lives on.",
            "https://admin.mailchimp.com/account/api/",
            false,
            {"Click your profile icon and choose Profile.", "Open the Extras drop-down and choose API keys.",
             "Click Create A Key, name it, then click Generate Key.",
             "Click Copy Key to Clipboard: the key is not shown again."},
        });
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::api;
        d.docURL = "https://mailchimp.com/developer/marketing/api/root/";
        d.docCheckedAt = "2026-09-18";
        // The dereference relies on rootURL accepting the literal "us14", so a change to its
        // checks must keep that example valid.
        d.endpoints = {{"GET", rootURL("us14")->absoluteString(),
                        "audience size, plan type and the account. The us14 part is your own data centre"}};
        d.allowedHosts = {std::string(apiDomain)};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = "https://admin.mailchimp.com";
        d.accentHex = 0xFFE01B;
        d.symbolName = "person.2.fill";
        d.caveat = "Contacts across every audience, which is what Mailchimp bills on. It publishes no plan allowance "
                   "here, so this is a count rather than a percentage.";
        d.reportsWindowAsRange = false;
        d.strategies = {std::make_shared<const MailchimpStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
