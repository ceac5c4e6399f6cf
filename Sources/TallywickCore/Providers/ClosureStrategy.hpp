// A strategy assembled from functions, so a way of reading a provider needs no type of its own.
#pragma once

#include "Providers/UsageFetchStrategy.hpp"

#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace tw {

class ClosureStrategy final : public UsageFetchStrategy {
public:
    using Body = std::function<UsageSnapshot(const FetchContext&)>;
    using FallbackPolicy = std::function<bool(const std::exception&)>;

    // Both functions must be safe to call from any thread; `fetch` is stored as the body.
    ClosureStrategy(std::string id, std::string displayName, std::optional<FallbackPolicy> fallbackPolicy, Body fetch);

    std::string id() const override { return id_; }
    std::string displayName() const override { return displayName_; }
    // The body's result or error, unchanged.
    UsageSnapshot fetch(const FetchContext& context) const override;
    // The policy when one is set, else the default rule.
    bool shouldFallback(const std::exception& error) const override;

    const Body& body() const { return body_; }
    const std::optional<FallbackPolicy>& fallbackPolicy() const { return fallbackPolicy_; }

private:
    std::string id_;
    std::string displayName_;
    Body body_;
    std::optional<FallbackPolicy> fallbackPolicy_;
};

} // namespace tw
