// The recap's story: the accounts' figures over one period turned into a short list of slides (what
// the apps earned, the best day, the tokens used, the tools paid for, how often they paid for
// themselves), framed by an opening and a closing slide. Built in one step; never changes.
// Money is never converted: revenue is told in the currency that earned most, and only costs in that
// currency are set against it.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "Support/Model/AccountState.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct WrappedRecap {
    enum class Kind : uint8_t { intro, revenue, bestDay, tokens, stack, payback, outro };

    // How a slide's figure is written.
    struct Format {
        enum class Kind : uint8_t { money, count, compact, multiplier };
        Kind kind = Kind::count;
        std::string currency; // only for money

        static Format money(std::string currency) { return {Kind::money, std::move(currency)}; }
        static Format count() { return {Kind::count, {}}; }
        static Format compact() { return {Kind::compact, {}}; }
        static Format multiplier() { return {Kind::multiplier, {}}; }

        bool operator==(const Format&) const = default;
    };

    // One row naming an account on a slide.
    struct Item {
        std::string name;
        std::string detail;
        std::string providerID;
        uint32_t accentHex = 0;

        std::string id() const { return providerID + name; }
        bool operator==(const Item&) const = default;
    };

    struct Slide {
        Kind kind = Kind::intro;
        std::string kicker;
        std::optional<double> value;
        Format format;
        std::string headline;
        std::string caption;
        std::vector<Item> items;

        Kind id() const { return kind; }
        // The figure written in the slide's format; called with the counting values as well.
        std::string text(double value) const;

        bool operator==(const Slide&) const = default;
    };

    std::string period;
    std::vector<Slide> slides;

    // Never fails; accounts without figures only leave slides out.
    WrappedRecap(const std::vector<AccountState>& states, const DateInterval& interval, std::string title,
                 const Calendar& calendar);

    // More than the opening and the closing slide.
    bool hasStory() const { return slides.size() > 2; }

    bool operator==(const WrappedRecap&) const = default;
};

// "intro", "revenue", "bestDay", "tokens", "stack", "payback", "outro".
std::string_view rawValue(WrappedRecap::Kind kind);

} // namespace tw
