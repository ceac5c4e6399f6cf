// Scenes of the spend-window controls: the pill, its menu (rows and the compact picker), the
// segments with a quick window, the 14 days and a custom range on, and the full date-range picker
// seeded, on a fixed range and anchored with a preview under the pointer. Every scene is built at
// one pinned instant in one zone, so the calendars and titles are the same on every run.
#include "Scenes/Scenes.hpp"

#include "Config/SpendWindow.hpp"
#include "DesignSystem/DateRangePicker/DateRangePicker.hpp"
#include "DesignSystem/DateRangePicker/MonthGrid.hpp"
#include "DesignSystem/GlassSurface.hpp"
#include "DesignSystem/SpendWindow/WindowMenu.hpp"
#include "DesignSystem/SpendWindow/WindowPill.hpp"
#include "DesignSystem/SpendWindow/WindowSegments.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/TimeZone.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <functional>
#include <optional>

namespace tw::gallery {
namespace {

// Builds a scene's view on Thursday 18 September 2025 at noon in London.
QWidget* pinned(const std::function<QWidget*()>& build) {
    // The zone is pinned before noon is worked out, so that 12 o'clock means London time, which is
    // 11:00 UTC in September. Both overrides end when this function returns, so whatever depends
    // on the date has to be computed inside build().
    TimeZone::ScopedOverride zone("Europe/London");
    Calendar::DateComponents noon;
    noon.year = 2025;
    noon.month = 9;
    noon.day = 18;
    noon.hour = 12;
    // The clock is not pinned yet at this point, so the fallback would be the machine's real time;
    // it applies only if the calendar cannot form the date.
    Clock::ScopedOverride clock(Calendar::tallywick().date(noon).value_or(Date::now()));
    return build();
}

// Call this inside pinned(), so that the day is taken in London's zone and the fallback is the
// pinned noon, not the real time.
Date septemberDay(int day) {
    Calendar::DateComponents parts;
    parts.year = 2025;
    parts.month = 9;
    parts.day = day;
    return Calendar::tallywick().date(parts).value_or(Date::now());
}

// The presets are worked out from the current moment, so this too belongs inside pinned().
std::vector<SpendWindow> presets() {
    return SpendWindow::presets(Date::now(), Calendar::tallywick());
}

// The menu as its popover shows it.
QWidget* onPopover(QWidget* content) {
    return leading(new GlassSurface(VisualEffectMaterial::popover, Tokens::Radius::popover, content));
}

// Finds a day by its full spoken date, since a bare number such as 28 can occur in more than one
// month. The text must match exactly, weekday included; the first match in grid order wins, and
// the result is null when no grid shows that day.
QAbstractButton* dayButton(DateRangePicker* picker, const QString& spoken) {
    for (const MonthGrid* grid : picker->grids()) {
        for (QAbstractButton* button : grid->dayButtons()) {
            if (button->accessibleName() == spoken) {
                return button;
            }
        }
    }
    return nullptr;
}

void pills(SceneList& list) {
    // Only the title differs between these scenes: each pill is given the week as its current
    // window, whatever its label says.
    const struct {
        const char* state;
        const char* title;
    } titles[] = {{"week", "7d"}, {"today", "Today"}, {"custom", "1 Sept\u20135 Sept"}};
    for (const auto& t : titles) {
        list.add(
            "WindowPill", t.state,
            [title = QString::fromUtf8(t.title)] {
                return pinned([&] {
                    return leading(new WindowPill(title, SpendWindow::week(), presets(), [](const SpendWindow&) {}));
                });
            },
            160);
    }
}

void menus(SceneList& list) {
    list.add(
        "WindowMenu", "rows",
        [] {
            return pinned(
                [] { return onPopover(new WindowMenu(SpendWindow::week(), presets(), [](const SpendWindow&) {})); });
        },
        260, true);
    list.add(
        "WindowMenu", "compact-picker",
        [] {
            return pinned([] {
                auto* menu = new WindowMenu(SpendWindow::week(), presets(), [](const SpendWindow&) {});
                // Switches the menu from its rows to the compact picker before it is wrapped in
                // the popover surface.
                menu->setCustom(true);
                return onPopover(menu);
            });
        },
        260, true);
}

void segments(SceneList& list) {
    const struct {
        // Held as functions, not as finished windows, because this table is filled outside
        // pinned(). The September dates are then worked out only when the scene calls current()
        // under the pinned zone and clock.
        const char* state;
        std::function<SpendWindow()> current;
    } states[] = {
        {"quick-on", [] { return SpendWindow::week(); }},
        {"fortnight-on", [] { return SpendWindow::fortnight(); }},
        {"custom-on", [] { return SpendWindow::fixed(septemberDay(1), septemberDay(5)); }},
    };
    for (const auto& s : states) {
        list.add(
            "WindowSegments", s.state,
            [current = s.current] {
                return pinned([&] { return new WindowSegments(current(), presets(), [](const SpendWindow&) {}); });
            },
            320);
    }
}

void pickers(SceneList& list) {
    list.add(
        "DateRangePicker", "seeded",
        [] {
            return pinned([] {
                return leading(new DateRangePicker(
                    SpendWindow::month(), false, Date::now(), [](const SpendWindow&) {}, [] {}));
            });
        },
        620);
    list.add(
        "DateRangePicker", "fixed-range",
        [] {
            return pinned([] {
                return leading(new DateRangePicker(
                    SpendWindow::fixed(septemberDay(3), septemberDay(12)), false, Date::now(),
                    [](const SpendWindow&) {}, [] {}));
            });
        },
        620);
    list.add(
        "DateRangePicker", "anchored-hover",
        [] {
            return pinned([] {
                auto* picker = new DateRangePicker(
                    SpendWindow::week(), false, Date::now(), [](const SpendWindow&) {}, [] {});
                // A first click on the 9th, then the pointer resting on 28 August.
                if (QAbstractButton* first = dayButton(picker, QStringLiteral("Tuesday 9 September 2025"))) {
                    // If the day is not found the click is skipped without a message, and the
                    // scene shows the picker with no anchor.
                    first->click();
                }
                // Looked up after the click, so the button comes from the grids as they stand once
                // the anchor is set. The 28th of August lies before the 9th of September, so the
                // preview runs backwards from the anchor and across a month boundary.
                if (QAbstractButton* hovered = dayButton(picker, QStringLiteral("Thursday 28 August 2025"))) {
                    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
                    // sendEvent delivers the event before it returns, which is why the event can
                    // live on the stack. It stands in for a real pointer, so the hover does not
                    // depend on where the mouse is.
                    QApplication::sendEvent(hovered, &enter);
                }
                return leading(picker);
            });
        },
        620);
}

} // namespace

// Without the alignment the layout would stretch the view to fill the box. With it the view keeps
// its preferred size in the top left corner and the stretch takes the remaining width. The layout
// makes the view a child of the box, so the caller has only the box to look after.
QWidget* leading(QWidget* view) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch(1);
    return box;
}

void addSpendWindowScenes(SceneList& list) {
    pills(list);
    menus(list);
    segments(list);
    pickers(list);
}

} // namespace tw::gallery
