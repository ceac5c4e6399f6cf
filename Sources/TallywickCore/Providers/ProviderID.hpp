// The identifier of every provider the system can read. Its raw text names the provider outside the
// program: in the configuration file, the request log, the support report and strategy identifiers.
#pragma once

#include "Foundation/JSONRawEnum.hpp"
#include "Foundation/RawEnum.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tw {

// Declaration order is the order of the list of all cases; it is not alphabetical.
enum class ProviderID : uint8_t {
    // Has the value 0, so a value-initialised ProviderID, such as the id of a fresh
    // ProviderDescriptor, is this provider and not "none". A descriptor that forgets to set its id
    // would pass for this one.
    magnific,
    mailersend,
    elevenlabs,
    revAI,
    runpod,
    runway,
    emailable,
    fal,
    removeBG,
    replicate,
    openrouter,
    baseten,
    blackForestLabs,
    browserbase,
    bunny,
    charmHyper,
    claudeCode,
    heygen,
    currencyapi,
    // Its raw text is "d-id": the hyphen cannot be worked out from the enumerator's spelling, so
    // code that needs the text must go through the table.
    did,
    deepgram,
    stability,
    firecrawl,
    contextDev,
    fireworks,
    recraft,
    xai,
    zerobounce,
    cloudinary,
    codex,
    deepinfra,
    deepl,
    deepseek,
    tavily,
    telnyx,
    togetherAI,
    scrapingbee,
    siliconflow,
    apify,
    moonshot,
    neverbounce,
    novita,
    llmGateway,
    luma,
    openaiPlatform,
    digitalocean,
    leonardo,
    hunter,
    ideogram,
    linode,
    segmind,
    serpapi,
    twelveData,
    twilio,
    vercelAIGateway,
    godaddy,
    // A provider of its own beside cloudflareAIGateway further down: each has its own raw text and
    // is stored and ordered apart from the other.
    cloudflareRegistrar,
    vercelDomains,
    vonage,
    vultr,
    vastAI,
    venice,
    poe,
    anthropicAdmin,
    stripe,
    polar,
    dodoPayments,
    revenuecat,
    lemonSqueezy,
    shopify,
    woocommerce,
    paddle,
    netlify,
    brevo,
    sentry,
    cloudflareAIGateway,
    upstash,
    plivo,
    gumroad,
    // Set as the id of the Postmark descriptor and stamped on each snapshot its strategy returns.
    // The strategy's own identifier, "postmark.sent-counts", repeats the raw text as a literal, so
    // a change to the text in the table does not reach it.
    postmark,
    datadog,
    scrapfly,
    railway,
    flyio,
    turso,
    brightData,
    ipinfo,
    algolia,
    neon,
    sendgrid,
    render,
    hyperbolic,
    langfuse,
    bannerbear,
    pdfshift,
    bitly,
    cloudconvert,
    clickhouseCloud,
    mailchimp,
    kit,
    square,
    whop,
    elasticEmail,
    scaleway,
    posthog,
    clarity,
    googleAnalytics,
    plausible,
    fathom,
    umami,
    simpleAnalytics,
    // The last case has the value 111, well within the 255 a uint8_t can hold. A new case needs a
    // row in the table below and a larger array size; one put in the middle also shifts the number
    // of every case after it, which is harmless only where the raw text, not the number, is kept.
    mixpanel,
};

namespace detail {

// Pairs a case with its text. The view owns nothing; the rows below point it at string literals,
// which live as long as the program.
struct ProviderIDRow {
    ProviderID value;
    std::string_view raw;
};

// Specialises the general template for this enum, so it has to be declared before anything
// instantiates RawCases for ProviderID.
template <> struct RawCases<ProviderID> {
    static constexpr std::string_view typeName = "ProviderID";
    // The size is written out and must match the number of cases. One row too many does not
    // compile; one too few leaves a last row filled with zero values, that is magnific with an
    // empty text. The rows follow the declaration order of the enum. The texts are what
    // configuration files hold, so changing one makes stored entries stop matching.
    static constexpr std::array<ProviderIDRow, 112> rows{{
        {ProviderID::magnific, "magnific"},
        {ProviderID::mailersend, "mailersend"},
        {ProviderID::elevenlabs, "elevenlabs"},
        {ProviderID::revAI, "rev-ai"},
        {ProviderID::runpod, "runpod"},
        {ProviderID::runway, "runway"},
        {ProviderID::emailable, "emailable"},
        {ProviderID::fal, "fal"},
        {ProviderID::removeBG, "remove-bg"},
        {ProviderID::replicate, "replicate"},
        {ProviderID::openrouter, "openrouter"},
        {ProviderID::baseten, "baseten"},
        {ProviderID::blackForestLabs, "black-forest-labs"},
        {ProviderID::browserbase, "browserbase"},
        {ProviderID::bunny, "bunny"},
        {ProviderID::charmHyper, "charm-hyper"},
        {ProviderID::claudeCode, "claude-code"},
        {ProviderID::heygen, "heygen"},
        {ProviderID::currencyapi, "currencyapi"},
        {ProviderID::did, "d-id"},
        {ProviderID::deepgram, "deepgram"},
        {ProviderID::stability, "stability"},
        {ProviderID::firecrawl, "firecrawl"},
        {ProviderID::contextDev, "context-dev"},
        {ProviderID::fireworks, "fireworks"},
        {ProviderID::recraft, "recraft"},
        {ProviderID::xai, "xai"},
        {ProviderID::zerobounce, "zerobounce"},
        {ProviderID::cloudinary, "cloudinary"},
        {ProviderID::codex, "codex"},
        {ProviderID::deepinfra, "deepinfra"},
        {ProviderID::deepl, "deepl"},
        {ProviderID::deepseek, "deepseek"},
        {ProviderID::tavily, "tavily"},
        {ProviderID::telnyx, "telnyx"},
        {ProviderID::togetherAI, "together-ai"},
        {ProviderID::scrapingbee, "scrapingbee"},
        {ProviderID::siliconflow, "siliconflow"},
        {ProviderID::apify, "apify"},
        {ProviderID::moonshot, "moonshot"},
        {ProviderID::neverbounce, "neverbounce"},
        {ProviderID::novita, "novita"},
        {ProviderID::llmGateway, "llm-gateway"},
        {ProviderID::luma, "luma"},
        {ProviderID::openaiPlatform, "openai-platform"},
        {ProviderID::digitalocean, "digitalocean"},
        {ProviderID::leonardo, "leonardo"},
        {ProviderID::hunter, "hunter"},
        {ProviderID::ideogram, "ideogram"},
        {ProviderID::linode, "linode"},
        {ProviderID::segmind, "segmind"},
        {ProviderID::serpapi, "serpapi"},
        {ProviderID::twelveData, "twelve-data"},
        {ProviderID::twilio, "twilio"},
        {ProviderID::vercelAIGateway, "vercel-ai-gateway"},
        {ProviderID::godaddy, "godaddy"},
        {ProviderID::cloudflareRegistrar, "cloudflare-registrar"},
        {ProviderID::vercelDomains, "vercel-domains"},
        {ProviderID::vonage, "vonage"},
        {ProviderID::vultr, "vultr"},
        {ProviderID::vastAI, "vast-ai"},
        {ProviderID::venice, "venice"},
        {ProviderID::poe, "poe"},
        {ProviderID::anthropicAdmin, "anthropic-admin"},
        {ProviderID::stripe, "stripe"},
        {ProviderID::polar, "polar"},
        {ProviderID::dodoPayments, "dodo-payments"},
        {ProviderID::revenuecat, "revenuecat"},
        {ProviderID::lemonSqueezy, "lemon-squeezy"},
        {ProviderID::shopify, "shopify"},
        {ProviderID::woocommerce, "woocommerce"},
        {ProviderID::paddle, "paddle"},
        {ProviderID::netlify, "netlify"},
        {ProviderID::brevo, "brevo"},
        {ProviderID::sentry, "sentry"},
        {ProviderID::cloudflareAIGateway, "cloudflare-ai-gateway"},
        {ProviderID::upstash, "upstash"},
        {ProviderID::plivo, "plivo"},
        {ProviderID::gumroad, "gumroad"},
        {ProviderID::postmark, "postmark"},
        {ProviderID::datadog, "datadog"},
        {ProviderID::scrapfly, "scrapfly"},
        {ProviderID::railway, "railway"},
        {ProviderID::flyio, "fly-io"},
        {ProviderID::turso, "turso"},
        {ProviderID::brightData, "bright-data"},
        {ProviderID::ipinfo, "ipinfo"},
        {ProviderID::algolia, "algolia"},
        {ProviderID::neon, "neon"},
        {ProviderID::sendgrid, "sendgrid"},
        {ProviderID::render, "render"},
        {ProviderID::hyperbolic, "hyperbolic"},
        {ProviderID::langfuse, "langfuse"},
        {ProviderID::bannerbear, "bannerbear"},
        {ProviderID::pdfshift, "pdfshift"},
        {ProviderID::bitly, "bitly"},
        {ProviderID::cloudconvert, "cloudconvert"},
        {ProviderID::clickhouseCloud, "clickhouse-cloud"},
        {ProviderID::mailchimp, "mailchimp"},
        {ProviderID::kit, "kit"},
        {ProviderID::square, "square"},
        {ProviderID::whop, "whop"},
        {ProviderID::elasticEmail, "elastic-email"},
        {ProviderID::scaleway, "scaleway"},
        {ProviderID::posthog, "posthog"},
        {ProviderID::clarity, "clarity"},
        {ProviderID::googleAnalytics, "google-analytics"},
        {ProviderID::plausible, "plausible"},
        {ProviderID::fathom, "fathom"},
        {ProviderID::umami, "umami"},
        {ProviderID::simpleAnalytics, "simple-analytics"},
        {ProviderID::mixpanel, "mixpanel"},
    }};
    // Runs at compile time, so a table that fails the check stops the build instead of misnaming a
    // provider at run time.
    static_assert(isWellFormedRawTable(rows));
};

} // namespace detail

// A provider is listed by its raw text.
constexpr std::string_view id(ProviderID provider) {
    // Returns a view, not an owned string; a caller that needs a std::string has to make one.
    return rawValue(provider);
}

// Identifiers order by their raw text, byte by byte, never by declaration order: "bunny" < "claude-code"
// < "codex" < "d-id". The built-in enumerator comparison would silently give declaration order.
constexpr bool operator<(ProviderID a, ProviderID b) {
    // A hyphen sorts before every letter, so "d-id" comes before "datadog". Sorting and ordered
    // containers that use the plain less-than pick this up. Equality is still the built-in
    // comparison of values, and it agrees with this order only while no two cases share a raw
    // text.
    return rawValue(a) < rawValue(b);
}
// All four operators are needed, since one left out would fall back to the built-in comparison. By
// value bunny (14) is greater than magnific (0), but by text "bunny" comes first, so this gives
// false.
constexpr bool operator>(ProviderID a, ProviderID b) {
    return b < a;
}
// True for equal cases, as neither is less than the other.
constexpr bool operator<=(ProviderID a, ProviderID b) {
    return !(b < a);
}
// Built on the same less-than, so the four cannot disagree: bunny >= magnific is false here
// because "bunny" < "magnific" is true.
constexpr bool operator>=(ProviderID a, ProviderID b) {
    return !(a < b);
}

} // namespace tw
