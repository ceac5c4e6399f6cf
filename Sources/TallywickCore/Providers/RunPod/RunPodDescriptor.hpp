// The RunPod provider: what pods, serverless endpoints and network volumes were charged over the
// last 30 days, per local day, with today's charges as the account's figure.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <array>
#include <string_view>

namespace tw {

struct RunPodDescriptor {
    static const ProviderDescriptor& descriptor();

    RunPodDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "RunPod";
    // The billing lists in the order they are read; each name is the last segment of its path and
    // the label under which the list competes for the top label.
    static constexpr std::array<std::string_view, 3> lists{"pods", "endpoints", "networkvolumes"};
    // The fixed window, whatever the account's spend window.
    static constexpr int64_t windowDays = 30;

    // The API origin; each list's path is "/v1/billing/" followed by its name.
    static const URL& apiURL();
};

} // namespace tw
