// The first-run walkthrough as data: which page each step shows, the pages' headings, sample tiles,
// feature lines and side cards, the footer's progress dots, spoken step label and buttons, the two
// wordings of the last page, and the slide-and-fade between pages. Qt-free, so every table is
// checked without a display; the widgets only draw what these functions answer.
#pragma once

#include "DesignSystem/Animation.hpp"
#include "Providers/LedgerSide.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tw {

// The colours the pages name; the view resolves them against the palette it paints with.
enum class OnboardingTint { primary, success, accent, orange, blue, purple };

struct OnboardingPages {
    enum class Page { welcome, chooseSide, addAccount, done };

    // The number of pages: the dots, the "Back" rule and the spoken step label count them.
    static constexpr int steps = 4;

    struct Heading {
        std::string title;
        std::string subtitle;
        bool operator==(const Heading&) const = default;
    };

    struct SampleTile {
        std::string title;
        std::string value;
        OnboardingTint tint;
        bool operator==(const SampleTile&) const = default;
    };

    struct FeatureLine {
        enum class Action { none, openWidgetGallery };
        std::string symbol;
        OnboardingTint tint;
        std::string title;
        std::string detail;
        // A line may carry one button that does what its detail says.
        Action action = Action::none;
        std::string buttonTitle = {};
        bool operator==(const FeatureLine&) const = default;
    };

    struct SideCard {
        std::string symbol;
        OnboardingTint tint;
        std::string title;
        std::string detail;
        // The side a tap chooses; the card shows as chosen while this side is the chosen one.
        LedgerSide side;
        bool operator==(const SideCard&) const = default;
    };

    struct Mark {
        std::string symbol;
        OnboardingTint tint;
        bool operator==(const Mark&) const = default;
    };

    struct MainButton {
        enum class Action { goForward, finish };
        std::string title;
        bool prominent = true;
        // Return presses it.
        bool isDefault = true;
        Action action = Action::goForward;
        // The step a forward button moves to.
        int target = 0;
        bool operator==(const MainButton&) const = default;
    };

    struct Dot {
        double width = 6;
        bool current = false;
        bool operator==(const Dot&) const = default;
    };

    // Where the two pages of a change stand at `progress` (0 at the start, 1 at the end): the page
    // that arrives comes in from the trailing edge while fading in, the one that leaves goes out
    // toward the leading edge while fading out, the same way for going back.
    struct Transition {
        double arrivingX = 0;
        double leavingX = 0;
        double arrivingOpacity = 1;
        double leavingOpacity = 0;
        bool operator==(const Transition&) const = default;
    };

    // Steps 0 to 2 are their own pages; the last page stands for every other value.
    static Page page(int step);
    // Only the middle pages lead back.
    static bool showsBack(int step);
    static MainButton mainButton(int step);
    // One dot per page; the current one is wider.
    static std::vector<Dot> dots(int step);
    // What assistive technologies read for the dots, "Step 3 of 4".
    static std::string progressLabel(int step);
    // The space between the parts of a page.
    static double pageSpacing(Page page);

    // The last page has two wordings: with accounts and without. The welcome and last pages say
    // where Tallywick lives: the tray where the desktop shows one, else Tallywick's own window.
    static Heading heading(Page page, bool hasAccounts, bool hasTray);
    static std::vector<SampleTile> sampleTiles();
    // The welcome page's three lines and the last page's two; none elsewhere.
    static std::vector<FeatureLine> featureLines(Page page);
    static std::vector<SideCard> sideCards();
    // The symbol above the last page's heading: a tray item, or a window without a tray.
    static Mark doneMark(bool hasAccounts, bool hasTray);

    // The spring a page change plays, or none while the user asked to reduce motion.
    static std::optional<Animation> pageMotion(bool reduceMotion);
    static Transition transition(double progress, double width, bool rightToLeft);
};

} // namespace tw
