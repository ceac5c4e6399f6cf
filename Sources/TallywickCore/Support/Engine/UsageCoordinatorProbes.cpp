// The coordinator's connection tests and diagnosis: fetches with typed values or a copy of an
// account that store nothing.
#include "Support/Engine/UsageCoordinator.hpp"

#include "Providers/ProviderManifest.hpp"
#include "Support/Catalogue/ProviderCoverage.hpp"

namespace tw {

namespace {

// A test of an account answers as its card does when its provider is one this build only lists.
FetchOutcome explainedFor(const AccountConfig& account, FetchOutcome outcome) {
    if (const ProviderDescriptor* descriptor = ProviderManifest::descriptor(account.providerID)) {
        return ProviderCoverage::explained(std::move(outcome), *descriptor);
    }
    return outcome;
}

} // namespace

FetchOutcome UsageCoordinator::probe(const ProviderDescriptor& descriptor, const std::optional<std::string>& secret,
                                     const std::optional<std::string>& secondarySecret,
                                     const std::map<std::string, std::string>& overrides, Date now) {
    const WindowFigures figures = windowFigures(configStore_->load(), now);
    return ProviderCoverage::explained(
        fetcher_.probe(descriptor, secret, secondarySecret, overrides, now, figures.days, figures.interval),
        descriptor);
}

std::optional<FetchOutcome> UsageCoordinator::probe(const UUID& accountID, const std::optional<std::string>& secret,
                                                    const std::optional<std::string>& secondarySecret,
                                                    const std::map<std::string, std::string>& overrides, Date now) {
    const AppConfig config = configStore_->load();
    std::optional<AccountConfig> account = config.account(accountID);
    if (!account) {
        return std::nullopt;
    }
    // A copy with the edited settings; it is never saved.
    account->overrides = overrides;
    const WindowFigures figures = windowFigures(config, now);
    return explainedFor(*account, fetcher_.fetch(*account, true, RefreshReason::probe, secret, secondarySecret, now,
                                                 figures.days, figures.interval));
}

std::optional<FetchOutcome> UsageCoordinator::diagnose(const UUID& accountID, bool allowsInteraction, Date now) {
    const AppConfig config = configStore_->load();
    const std::optional<AccountConfig> account = config.account(accountID);
    if (!account) {
        return std::nullopt;
    }
    const WindowFigures figures = windowFigures(config, now);
    // A diagnosis stores nothing, so its strategies may not store a refreshed token either.
    return explainedFor(*account, fetcher_.withoutKeychainWrites().fetch(
                                      *account, allowsInteraction, RefreshReason::scheduled, std::nullopt, std::nullopt,
                                      now, figures.days, figures.interval));
}

} // namespace tw
