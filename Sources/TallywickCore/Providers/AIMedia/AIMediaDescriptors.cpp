// The AI and media descriptors, built once each on first use from one table.
#include "Providers/AIMedia/AIMediaDescriptors.hpp"

#include "Providers/ProviderError.hpp"
#include "Providers/Shared/SimpleBalanceSpec.hpp"

#include <string>

namespace tw {

namespace {

// How the key input reads until the provider's own integration says more.
CredentialField keyField() {
    // The values fill the field by position, so they depend on the order CredentialField expects.
    // Both helpers below take their field from here, so a change reaches every descriptor in this
    // list.
    return CredentialField{"API key", "", "", std::nullopt, false, {}};
}

// Only builds the error. The two lambdas in simpleBalance throw it, so request and parse fail with
// the same words for a given provider.
ProviderError notBuilt(const std::string& name) {
    return ProviderError::notAvailable(name, std::string(ProviderError::noReadingDetail));
}

// A member of the simple-balance family whose endpoint is not known to this build: the key check
// still runs first, then the request cannot be made.
ProviderDescriptor simpleBalance(ProviderID id, const std::string& name) {
    // The spec lives only until the return below, so whatever the descriptor keeps from it has to
    // be owned by the descriptor.
    SimpleBalanceSpec spec;
    spec.id = id;
    spec.name = name;
    spec.unit = UsageUnit::credits;
    spec.field = keyField();
    spec.source = SourceKind::api;
    // The name is captured by value because this function may run long after simpleBalance has
    // returned: the parameter refers to a temporary string made from the accessor's literal, which
    // is gone once the static is built. The return type has to be written out, since a body that
    // only throws would be deduced as void and could not stand in for a function that returns a
    // request. The string passed in goes unused.
    spec.request = [name](const std::string&) -> HTTPRequest { throw notBuilt(name); };
    // Fails just as the request does, so no response, whatever its status or body, can turn into a
    // reading.
    spec.parse = [name](const HTTPResponse&, const FetchContext&) -> BalanceReading { throw notBuilt(name); };
    return spec.descriptor();
}

// A provider read by strategies of its own, none of which this build holds; the fetcher reports
// that itself.
ProviderDescriptor ownStrategies(ProviderID id, const std::string& name) {
    // Members not assigned below keep the defaults ProviderDescriptor gives them.
    ProviderDescriptor descriptor;
    descriptor.id = id;
    descriptor.displayName = name;
    descriptor.unit = UsageUnit::credits;
    // The same key input as in simpleBalance, but the credential kind and the ledger side are set
    // by hand on this path, because there is no spec to work them out.
    descriptor.credentialKind = CredentialKind::apiKey(keyField());
    descriptor.ledgerSide = LedgerSide::cost;
    descriptor.source = SourceKind::api;
    return descriptor;
}

} // namespace

// Every accessor below follows this pattern: a function-local static built by the first call. The
// language makes racing first calls wait until one has finished, and if building throws, the next
// call tries again. Later calls return the same object, so the reference can be kept until the
// program destroys its statics at exit, and its constness keeps callers from changing what others
// see.
const ProviderDescriptor& AnthropicAdminDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = ownStrategies(ProviderID::anthropicAdmin, "Anthropic Admin");
    return descriptor;
}

const ProviderDescriptor& BannerbearDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = simpleBalance(ProviderID::bannerbear, "Bannerbear");
    return descriptor;
}

// No accessor here calls another, so they can be called in whatever order the callers need.
const ProviderDescriptor& BasetenDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = ownStrategies(ProviderID::baseten, "Baseten");
    return descriptor;
}

const ProviderDescriptor& BlackForestLabsDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = simpleBalance(ProviderID::blackForestLabs, "Black Forest Labs");
    return descriptor;
}

const ProviderDescriptor& CharmHyperDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = simpleBalance(ProviderID::charmHyper, "Charm Hyper");
    return descriptor;
}

const ProviderDescriptor& CloudConvertDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = simpleBalance(ProviderID::cloudconvert, "CloudConvert");
    return descriptor;
}

const ProviderDescriptor& CloudflareDescriptor::descriptor() {
    // The id names the AI Gateway while the name is just Cloudflare, so neither can be derived
    // from the other.
    static const ProviderDescriptor descriptor = ownStrategies(ProviderID::cloudflareAIGateway, "Cloudflare");
    return descriptor;
}

const ProviderDescriptor& CloudinaryDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = ownStrategies(ProviderID::cloudinary, "Cloudinary");
    return descriptor;
}

const ProviderDescriptor& DeepgramDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = ownStrategies(ProviderID::deepgram, "Deepgram");
    return descriptor;
}

// An edit in simpleBalance or ownStrategies reaches all descriptors built with it, so a value that
// holds for one provider alone belongs in that provider's own accessor.
const ProviderDescriptor& DeepInfraDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = simpleBalance(ProviderID::deepinfra, "DeepInfra");
    return descriptor;
}

const ProviderDescriptor& DeepLDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = ownStrategies(ProviderID::deepl, "DeepL");
    return descriptor;
}

const ProviderDescriptor& DeepSeekDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = simpleBalance(ProviderID::deepseek, "DeepSeek");
    return descriptor;
}

const ProviderDescriptor& DIDDescriptor::descriptor() {
    // An identifier cannot hold a hyphen, so the id is did and the spelling D-ID has to be written
    // out by hand.
    static const ProviderDescriptor descriptor = simpleBalance(ProviderID::did, "D-ID");
    return descriptor;
}

const ProviderDescriptor& ElevenLabsDescriptor::descriptor() {
    // Nothing checks that class, id and name belong together: an id copied from a neighbouring
    // accessor would compile and leave two descriptors with the same id.
    static const ProviderDescriptor descriptor = ownStrategies(ProviderID::elevenlabs, "ElevenLabs");
    return descriptor;
}

const ProviderDescriptor& FalDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = ownStrategies(ProviderID::fal, "Fal");
    return descriptor;
}

const ProviderDescriptor& FireworksDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = ownStrategies(ProviderID::fireworks, "Fireworks");
    return descriptor;
}

const ProviderDescriptor& HeyGenDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = ownStrategies(ProviderID::heygen, "HeyGen");
    return descriptor;
}

const ProviderDescriptor& HyperbolicDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = simpleBalance(ProviderID::hyperbolic, "Hyperbolic");
    return descriptor;
}

const ProviderDescriptor& IdeogramDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = simpleBalance(ProviderID::ideogram, "Ideogram");
    return descriptor;
}

const ProviderDescriptor& LangfuseDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = ownStrategies(ProviderID::langfuse, "Langfuse");
    return descriptor;
}

const ProviderDescriptor& LeonardoDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = simpleBalance(ProviderID::leonardo, "Leonardo");
    return descriptor;
}

const ProviderDescriptor& LLMGatewayDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = simpleBalance(ProviderID::llmGateway, "LLM Gateway");
    return descriptor;
}

const ProviderDescriptor& LumaDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = simpleBalance(ProviderID::luma, "Luma");
    return descriptor;
}

const ProviderDescriptor& MoonshotDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = simpleBalance(ProviderID::moonshot, "Moonshot");
    return descriptor;
}

const ProviderDescriptor& NovitaDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = simpleBalance(ProviderID::novita, "Novita");
    return descriptor;
}

const ProviderDescriptor& OpenAIPlatformDescriptor::descriptor() {
    // On this path the name goes into displayName and nowhere else, as ownStrategies makes no
    // functions that could throw an error carrying it.
    static const ProviderDescriptor descriptor = ownStrategies(ProviderID::openaiPlatform, "OpenAI Platform");
    return descriptor;
}

const ProviderDescriptor& OpenRouterDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = ownStrategies(ProviderID::openrouter, "OpenRouter");
    return descriptor;
}

const ProviderDescriptor& PDFShiftDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = simpleBalance(ProviderID::pdfshift, "PDFShift");
    return descriptor;
}

const ProviderDescriptor& PoeDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = simpleBalance(ProviderID::poe, "Poe");
    return descriptor;
}

const ProviderDescriptor& RecraftDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = ownStrategies(ProviderID::recraft, "Recraft");
    return descriptor;
}

const ProviderDescriptor& RemoveBGDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = simpleBalance(ProviderID::removeBG, "Remove BG");
    return descriptor;
}

const ProviderDescriptor& ReplicateDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = ownStrategies(ProviderID::replicate, "Replicate");
    return descriptor;
}

const ProviderDescriptor& RevAIDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = simpleBalance(ProviderID::revAI, "Rev AI");
    return descriptor;
}

const ProviderDescriptor& RunwayDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = ownStrategies(ProviderID::runway, "Runway");
    return descriptor;
}

const ProviderDescriptor& SegmindDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = simpleBalance(ProviderID::segmind, "Segmind");
    return descriptor;
}

const ProviderDescriptor& SiliconFlowDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = simpleBalance(ProviderID::siliconflow, "SiliconFlow");
    return descriptor;
}

const ProviderDescriptor& StabilityDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = ownStrategies(ProviderID::stability, "Stability");
    return descriptor;
}

const ProviderDescriptor& TogetherAIDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = ownStrategies(ProviderID::togetherAI, "Together AI");
    return descriptor;
}

const ProviderDescriptor& VeniceDescriptor::descriptor() {
    static const ProviderDescriptor descriptor = simpleBalance(ProviderID::venice, "Venice");
    return descriptor;
}

const ProviderDescriptor& VercelAIGatewayDescriptor::descriptor() {
    // The literal does more than label the provider: it is copied into the spec and into both
    // lambdas. Calling the spec's request function therefore throws notAvailable with "Vercel AI
    // Gateway", and rewording the name here rewords that error too.
    static const ProviderDescriptor descriptor = simpleBalance(ProviderID::vercelAIGateway, "Vercel AI Gateway");
    return descriptor;
}

const ProviderDescriptor& XAIDescriptor::descriptor() {
    // The arguments are evaluated by the first successful call alone; later calls skip the
    // initialiser. A name that depended on something changing at run time, such as the display
    // language, would stay as it was first read.
    static const ProviderDescriptor descriptor = ownStrategies(ProviderID::xai, "XAI");
    return descriptor;
}

} // namespace tw
