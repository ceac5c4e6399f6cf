// Which providers this build reads: the listed-only mark over the whole catalogue, the order pickers
// use, and the cost provider a first account starts on.
#include "Support/Catalogue/ProviderCoverage.hpp"

#include "Foundation/RawEnum.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Providers/Shared/SimpleBalanceSpec.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tw {
namespace {

// The AI and media providers that this build knows by name only: twenty-two simple-balance members
// without an endpoint and nineteen without strategies of their own.
const std::set<std::string> listedOnly{
    "anthropic-admin",
    "bannerbear",
    "baseten",
    "black-forest-labs",
    "charm-hyper",
    "cloudconvert",
    "cloudflare-ai-gateway",
    "cloudinary",
    "deepgram",
    "deepinfra",
    "deepl",
    "deepseek",
    "d-id",
    "elevenlabs",
    "fal",
    "fireworks",
    "heygen",
    "hyperbolic",
    "ideogram",
    "langfuse",
    "leonardo",
    "llm-gateway",
    "luma",
    "moonshot",
    "novita",
    "openai-platform",
    "openrouter",
    "pdfshift",
    "poe",
    "recraft",
    "remove-bg",
    "replicate",
    "rev-ai",
    "runway",
    "segmind",
    "siliconflow",
    "stability",
    "together-ai",
    "venice",
    "vercel-ai-gateway",
    "xai",
};

// Walks the whole manifest and checks both directions at once: a provider in the set must carry
// the mark, and one outside it must not, so a provider that gains or loses its reading strategy
// fails here until the set is updated.
TEST(ProviderCoverage, theMarkAppearsExactlyForTheProvidersWithoutAReadingStrategy) {
    // A set drops repeated strings silently, so the size check catches an id entered twice.
    ASSERT_EQ(listedOnly.size(), 41u);
    const std::vector<ProviderDescriptor>& all = ProviderManifest::all();
    ASSERT_EQ(all.size(), 112u);
    size_t marked = 0;
    for (const ProviderDescriptor& descriptor : all) {
        const std::string id(rawValue(descriptor.id));
        SCOPED_TRACE(id);
        const bool expected = listedOnly.contains(id);
        EXPECT_EQ(ProviderCoverage::readsService(descriptor), !expected);
        EXPECT_EQ(ProviderCoverage::note(descriptor).has_value(), expected);
        if (expected) {
            EXPECT_EQ(*ProviderCoverage::note(descriptor), ProviderCoverage::listedOnlyNote);
            EXPECT_EQ(ProviderCoverage::pickerTitle(descriptor), descriptor.displayName + " \u2013 Listed only");
        } else {
            EXPECT_EQ(ProviderCoverage::pickerTitle(descriptor), descriptor.displayName);
        }
        marked += expected ? 1 : 0;
    }
    // Catches an id in the set that matches no descriptor: one misspelt name among the 41 would
    // leave the count at 40.
    EXPECT_EQ(marked, listedOnly.size());
}

// The same spec is described twice with only the endpoint changed in between, so the differing
// answers can come from nothing else.
TEST(ProviderCoverage, aSimpleBalanceMemberReadsOnlyWithAnEndpoint) {
    SimpleBalanceSpec spec;
    spec.id = ProviderID::poe;
    spec.name = "Poe";
    spec.field = CredentialField{"API key", "", "", std::nullopt, false, {}};
    EXPECT_FALSE(ProviderCoverage::readsService(spec.descriptor()));
    spec.endpointDisplayURL = "https://api.example.test/balance";
    EXPECT_TRUE(ProviderCoverage::readsService(spec.descriptor()));

    // A default-constructed descriptor, with nothing filled in, must count as not reading.
    ProviderDescriptor none;
    EXPECT_FALSE(ProviderCoverage::readsService(none));
}

TEST(ProviderCoverage, pickersListTheReadingProvidersFirstAndTheWalkthroughStartsOnOne) {
    std::vector<const ProviderDescriptor*> mixed;
    for (const ProviderDescriptor& descriptor : ProviderManifest::all()) {
        // The loop variable is a reference, so this stores the address of the manifest's own
        // element, which the order check below relies on.
        mixed.push_back(&descriptor);
    }
    const std::vector<const ProviderDescriptor*> ordered = ProviderCoverage::readingFirst(mixed);
    ASSERT_EQ(ordered.size(), mixed.size());
    // With 112 providers and 41 listed only, this is 71: positions 0 to 70 must read and positions
    // 71 to 111 must not.
    const size_t reading = mixed.size() - listedOnly.size();
    for (size_t i = 0; i < ordered.size(); ++i) {
        EXPECT_EQ(ProviderCoverage::readsService(*ordered[i]), i < reading) << rawValue(ordered[i]->id);
    }
    // Each part keeps the order it was given.
    for (size_t i = 1; i < ordered.size(); ++i) {
        // At the boundary the last reading provider meets the first listed-only one, and their
        // catalogue order may go either way, so that pair is skipped.
        if (i != reading) {
            // Both pointers lead into one vector, whose elements are contiguous, so a lower
            // address means an earlier place in the catalogue.
            EXPECT_LT(ordered[i - 1], ordered[i]);
        }
    }

    const std::optional<ProviderID> first = ProviderCoverage::firstReadingCostProvider(ProviderManifest::all());
    ASSERT_TRUE(first);
    const ProviderDescriptor* opened = ProviderManifest::descriptor(*first);
    // Fatal, because the lines below dereference the pointer.
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->ledgerSide, LedgerSide::cost);
    EXPECT_TRUE(ProviderCoverage::readsService(*opened));
    // Proves that the result is the first match and not just a match: no entry ahead of it may be
    // both on the cost side and readable.
    for (const ProviderDescriptor& before : ProviderManifest::all()) {
        if (before.id == *first) {
            break;
        }
        EXPECT_FALSE(before.ledgerSide == LedgerSide::cost && ProviderCoverage::readsService(before))
            << rawValue(before.id);
    }
    // An empty catalogue yields no provider instead of a fallback.
    EXPECT_EQ(ProviderCoverage::firstReadingCostProvider({}), std::nullopt);
}

} // namespace
} // namespace tw
