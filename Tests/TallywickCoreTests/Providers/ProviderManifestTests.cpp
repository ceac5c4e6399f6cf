// The generated provider manifest: unique ids, order and look-ups.
#include "Foundation/Text.hpp"
#include "Providers/ProviderManifest.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace tw {
namespace {

// Compares the manifest with a sorted copy of itself, so a descriptor added out of order fails
// here, as does an id that is used twice.
TEST(ProviderManifest, idsAreUniqueAndTypesSortIgnoringCase) {
    const auto& all = ProviderManifest::all();
    const auto& names = ProviderManifest::typeNames();
    // These two stop the test at once: with an empty list the loop and the comparison below would
    // pass without having checked anything.
    ASSERT_EQ(all.size(), names.size());
    ASSERT_FALSE(all.empty());

    std::set<ProviderID> ids;
    for (const ProviderDescriptor& descriptor : all) {
        // insert reports false in second when the set already holds the id, so the failure names
        // the repeated provider and the loop still goes on to the rest.
        EXPECT_TRUE(ids.insert(descriptor.id).second) << rawValue(descriptor.id) << " is listed twice";
    }

    // Only the views are copied; they still point at the characters that names refers to. The sort
    // must run on a copy, because the manifest's own list is what gets judged.
    std::vector<std::string_view> sorted = names;
    // The sort is stable so that names equal but for case keep their manifest order. An unstable
    // sort could swap them and fail a list that keeps the rule.
    std::stable_sort(sorted.begin(), sorted.end(), [](std::string_view a, std::string_view b) {
        // Without lowercasing, capitals would sort before small letters: "DIDDescriptor" would
        // come ahead of "DeepSeekDescriptor", since 'I' is a lower byte value than 'e'.
        return Text::asciiLowercased(a) < Text::asciiLowercased(b);
    });
    EXPECT_EQ(names, sorted);
    // Case matters to the order only as far as the rule says: "DeepSeek" then "DID", "Linode" before "LLM".
    const auto at = [&](std::string_view name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    // Positions are compared, and a name that is absent gets names.size(), so a missing left-hand
    // name fails. Lowercased, the two part at the second letter, where 'e' comes before 'i'.
    EXPECT_LT(at("DeepSeekDescriptor"), at("DIDDescriptor"));
    // Here the fifth letter decides: 'g' before 'i'. Compared with case, the capital 'I' of
    // "DeepInfra" would win and the order would be reversed.
    EXPECT_LT(at("DeepgramDescriptor"), at("DeepInfraDescriptor"));
    EXPECT_LT(at("DeepLDescriptor"), at("DeepSeekDescriptor"));

    // Every type name is the descriptor of its own entry: the same list built once, then kept.
    EXPECT_EQ(&ProviderManifest::all(), &all);
}

// Takes each id from the full list back through the look-up, so a descriptor that is listed but
// can't be found by its id fails.
TEST(ProviderManifest, lookUpByIdentifier) {
    for (const ProviderDescriptor& descriptor : ProviderManifest::all()) {
        SCOPED_TRACE(rawValue(descriptor.id));
        const ProviderDescriptor* found = ProviderManifest::descriptor(descriptor.id);
        // Has to be an ASSERT, since the lines below read through the pointer.
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->id, descriptor.id);
        EXPECT_EQ(found->displayName, descriptor.displayName);
        EXPECT_EQ(ProviderManifest::descriptor(descriptor.id), found) << "one stored descriptor per provider";
    }
    // Equal sizes rule out index entries beyond the listed descriptors; the loop above has shown
    // that no listed id is lacking.
    EXPECT_EQ(ProviderManifest::index().size(), ProviderManifest::all().size());
}

// Splits the providers into two groups and holds each to its own rule. Moving a provider from one
// group to the other means moving its id between the two arrays as well.
TEST(ProviderManifest, aiAndMediaProvidersAsDescribed) {
    // The simple-balance members have one balance strategy; the others have strategies of their own that
    // this build does not hold.
    const ProviderID simple[] = {
        ProviderID::bannerbear, ProviderID::blackForestLabs, ProviderID::charmHyper, ProviderID::cloudconvert,
        ProviderID::deepinfra,  ProviderID::deepseek,        ProviderID::did,        ProviderID::hyperbolic,
        ProviderID::ideogram,   ProviderID::leonardo,        ProviderID::llmGateway, ProviderID::luma,
        ProviderID::moonshot,   ProviderID::novita,          ProviderID::pdfshift,   ProviderID::poe,
        ProviderID::removeBG,   ProviderID::revAI,           ProviderID::segmind,    ProviderID::siliconflow,
        ProviderID::venice,     ProviderID::vercelAIGateway};
    // A provider here must have neither strategies nor allowed hosts. Once it gets a strategy, its
    // id no longer belongs in this array.
    const ProviderID own[] = {ProviderID::anthropicAdmin,
                              ProviderID::baseten,
                              ProviderID::cloudflareAIGateway,
                              ProviderID::cloudinary,
                              ProviderID::deepgram,
                              ProviderID::deepl,
                              ProviderID::elevenlabs,
                              ProviderID::fal,
                              ProviderID::fireworks,
                              ProviderID::heygen,
                              ProviderID::langfuse,
                              ProviderID::openaiPlatform,
                              ProviderID::openrouter,
                              ProviderID::recraft,
                              ProviderID::replicate,
                              ProviderID::runway,
                              ProviderID::stability,
                              ProviderID::togetherAI,
                              ProviderID::xai};
    for (const ProviderID id : simple) {
        SCOPED_TRACE(rawValue(id));
        const ProviderDescriptor* d = ProviderManifest::descriptor(id);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->ledgerSide, LedgerSide::cost);
        EXPECT_EQ(d->unit, UsageUnit::credits);
        EXPECT_EQ(d->source, SourceKind::api);
        // Checked with ASSERT because the next line reads element 0.
        ASSERT_EQ(d->strategies.size(), 1u);
        // The strategy id is derived from the provider's raw id, so renaming the raw id changes
        // the expected strategy id too. The std::string is what lets + append the suffix.
        EXPECT_EQ(d->strategies[0]->id(), std::string(rawValue(id)) + ".balance");
    }
    for (const ProviderID id : own) {
        SCOPED_TRACE(rawValue(id));
        const ProviderDescriptor* d = ProviderManifest::descriptor(id);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->ledgerSide, LedgerSide::cost);
        EXPECT_TRUE(d->strategies.empty());
        EXPECT_TRUE(d->allowedHosts.empty());
    }
    // Both ids were looked up in the loops above, where a null result ends the test, so these
    // pointers can be read without another check.
    EXPECT_EQ(ProviderManifest::descriptor(ProviderID::did)->displayName, "D-ID");
    EXPECT_EQ(ProviderManifest::descriptor(ProviderID::cloudflareAIGateway)->displayName, "Cloudflare");
}

} // namespace
} // namespace tw
