// The descriptors of the AI and media providers. Each names its provider and its ledger side; the
// integrations behind them are not part of this build, so a fetch of one of these providers ends with
// a clear "not available" error rather than a request to an endpoint nobody has specified.
#pragma once

#include "Providers/ProviderDescriptor.hpp"

namespace tw {

// Gives each provider a stateless type with one static function that hands back its description.
// The types share no base class and hold no data, so code picks a provider by naming its type or
// by taking the function's address. Every one of these functions has the same signature, so their
// addresses fit in one table of plain function pointers. No object has to be created before the
// call.
struct AnthropicAdminDescriptor {
    static const ProviderDescriptor& descriptor();
};
// The result is a const reference, so the definition behind it must refer to an object that
// outlives the call. AlgoliaDescriptor shows the pattern: a function-local static, built on the
// first call and returned from then on.
struct BannerbearDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct BasetenDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct BlackForestLabsDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct CharmHyperDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct CloudConvertDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct CloudflareDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct CloudinaryDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct DeepgramDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct DeepInfraDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct DeepLDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct DeepSeekDescriptor {
    static const ProviderDescriptor& descriptor();
};
// Bind the result to a const reference. Plain auto would copy the whole ProviderDescriptor, with
// its strings and lists, and the copy would have a different address from the original.
struct DIDDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct ElevenLabsDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct FalDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct FireworksDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct HeyGenDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct HyperbolicDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct IdeogramDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct LangfuseDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct LeonardoDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct LLMGatewayDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct LumaDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct MoonshotDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct NovitaDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct OpenAIPlatformDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct OpenRouterDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct PDFShiftDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct PoeDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct RecraftDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct RemoveBGDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct ReplicateDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct RevAIDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct RunwayDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct SegmindDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct SiliconFlowDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct StabilityDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct TogetherAIDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct VeniceDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct VercelAIGatewayDescriptor {
    static const ProviderDescriptor& descriptor();
};
struct XAIDescriptor {
    // Keep the name and signature when adding a provider here: generic code that calls
    // descriptor() on a type parameter compiles only while they match.
    static const ProviderDescriptor& descriptor();
};

} // namespace tw
