// Reading providers and providers listed by name only.
#include "Support/Catalogue/ProviderCoverage.hpp"

#include "Providers/ProviderError.hpp"
#include "Providers/ProviderManifest.hpp"

#include <algorithm>

namespace tw {

// Empty strategy pointers are skipped, and a descriptor without strategies counts as not reading.
bool ProviderCoverage::readsService(const ProviderDescriptor& descriptor) {
    return std::any_of(descriptor.strategies.begin(), descriptor.strategies.end(),
                       [](const auto& strategy) { return strategy && strategy->producesReadings(); });
}

bool ProviderCoverage::readsService(ProviderID provider) {
    const ProviderDescriptor* descriptor = ProviderManifest::descriptor(provider);
    return descriptor == nullptr || readsService(*descriptor);
}

// An account state keeps its error as text, so the case is recognised by how the message ends, and
// the strategies are looked up in the manifest by the provider's id. Rewording noReadingDetail is
// fine as long as messages still end with it.
bool ProviderCoverage::explainsError(const AccountState& state) {
    return state.errorMessage && !state.needsUserAction &&
           state.errorMessage->ends_with(ProviderError::noReadingDetail) && !readsService(state.descriptor.id);
}

FetchOutcome ProviderCoverage::explained(FetchOutcome outcome, const ProviderDescriptor& descriptor) {
    if (outcome.snapshot || !outcome.error || readsService(descriptor)) {
        return outcome;
    }
    const auto* failure = dynamic_cast<const ProviderError*>(outcome.error.get());
    // Both the kind of error and its exact detail have to match. Another error type makes the cast
    // above give null, and such an outcome goes back untouched.
    if (failure == nullptr || !failure->isNotAvailable() || failure->detail() != ProviderError::noReadingDetail) {
        return outcome;
    }
    // Copied now because replacing outcome.error further down may destroy the object that failure
    // points to.
    const std::string said = failure->localizedDescription();
    for (FetchOutcome::Attempt& attempt : outcome.attempts) {
        // Only attempts that ended with this very message are reworded; an attempt that failed for
        // another reason keeps its own text.
        if (attempt.message == said) {
            attempt.message = std::string(listedOnlyNote);
        }
    }
    outcome.error = std::make_shared<const MessageError>(std::string(listedOnlyNote));
    return outcome;
}

std::optional<std::string> ProviderCoverage::note(const ProviderDescriptor& descriptor) {
    if (readsService(descriptor)) {
        return std::nullopt;
    }
    return std::string(listedOnlyNote);
}

std::string ProviderCoverage::pickerTitle(const ProviderDescriptor& descriptor) {
    if (readsService(descriptor)) {
        return descriptor.displayName;
    }
    // An en dash between the name and the mark.
    return descriptor.displayName + " \u2013 " + std::string(listedOnlyMark);
}

std::vector<const ProviderDescriptor*>
ProviderCoverage::readingFirst(std::vector<const ProviderDescriptor*> descriptors) {
    // The stable form keeps the catalogue order within both parts, which a plain partition would
    // not promise. The pointers are dereferenced unchecked, so none may be null.
    std::stable_partition(descriptors.begin(), descriptors.end(),
                          [](const ProviderDescriptor* descriptor) { return readsService(*descriptor); });
    return descriptors;
}

std::optional<ProviderID> ProviderCoverage::firstReadingCostProvider(const std::vector<ProviderDescriptor>& catalogue) {
    const auto found = std::find_if(catalogue.begin(), catalogue.end(), [](const ProviderDescriptor& descriptor) {
        // Both conditions have to hold for the same provider: a cost provider that is merely
        // listed is passed over, as is a reading provider on the revenue side. An empty catalogue
        // gives no id.
        return descriptor.ledgerSide == LedgerSide::cost && readsService(descriptor);
    });
    if (found == catalogue.end()) {
        return std::nullopt;
    }
    return found->id;
}

} // namespace tw
