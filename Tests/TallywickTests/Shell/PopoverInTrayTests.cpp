// The popover as a real tray opens it, on the sample set: tall on the overview, then as tall as an
// account's card when that opens, growing but never shrinking while its tabs change. Whatever
// height the popover has, every row stands at its natural height and the rows follow each other at
// the layout's own spacing; the spare height stays below the last one. Runs only where a tray host exists
// (Tests/Tray/run-with-tray sets one up), unless TW_TRAY_REQUIRED says a tray must be there.
#include "DesignSystem/SelectableButton.hpp"
#include "Features/OverviewView/AccountSummaryRow.hpp"
#include "Features/OverviewView/OverviewView.hpp"
#include "Features/PopoverView/PopoverContent.hpp"
#include "Features/PopoverView/PopoverView.hpp"
#include "Features/PopoverView/SegmentTrack.hpp"
#include "Features/RevenueViews/AccountTabs.hpp"
#include "Model/AppModel.hpp"
#include "Shell/StatusItemController.hpp"
#include "Support/Popover/PopoverLayout.hpp"
#include "TallywickTests/Shell/RealTray.hpp"
#include "TallywickTests/Shell/ShellBench.hpp"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace tw {
namespace {

using test::ModelBench;
using test::ShellRecord;
using test::untilTray;

// The height a layout item asks for at the width it has.
int naturalHeight(QLayoutItem& item) {
    if (QWidget* widget = item.widget()) {
        const int asked =
            widget->hasHeightForWidth() ? widget->heightForWidth(widget->width()) : widget->sizeHint().height();
        return std::max({asked, widget->minimumSizeHint().height(), widget->minimumHeight()});
    }
    if (QLayout* layout = item.layout()) {
        const int width = layout->geometry().width();
        return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    }
    return item.sizeHint().height();
}

QRect placed(QLayoutItem& item) {
    return item.widget() != nullptr ? item.widget()->geometry() : item.geometry();
}

std::string nameOf(QLayoutItem& item) {
    QWidget* widget = item.widget();
    if (widget == nullptr && item.layout() != nullptr) {
        widget = item.layout()->parentWidget();
    }
    if (widget == nullptr) {
        return "?";
    }
    std::string name = widget->metaObject()->className();
    if (!widget->objectName().isEmpty()) {
        name += " '" + widget->objectName().toStdString() + "'";
    }
    return name;
}

// Every top-to-bottom layout under `root`: a row taller than it asks for hides a gap inside it, and the
// distance from one row's natural bottom to the next row's top is at most the layout's spacing plus
// any fixed space put between them. A stretch that took height shows as a gap too.
std::vector<std::string> gapsUnder(QWidget& root) {
    std::vector<std::string> faults;
    QList<QLayout*> layouts = root.findChildren<QLayout*>();
    if (root.layout() != nullptr) {
        layouts.push_back(root.layout());
    }
    for (QLayout* layout : layouts) {
        auto* box = qobject_cast<QBoxLayout*>(layout);
        QWidget* owner = layout->parentWidget();
        if (box == nullptr || box->direction() != QBoxLayout::TopToBottom || owner == nullptr ||
            !owner->isVisibleTo(&root)) {
            continue;
        }
        const int spacing = std::max(0, box->spacing());
        std::optional<int> previousBottom;
        std::string previousName;
        int fixedSpace = 0;
        for (int i = 0; i < box->count(); ++i) {
            QLayoutItem* item = box->itemAt(i);
            if (QSpacerItem* spacer = item->spacerItem()) {
                // Fixed room belongs to the design; a stretch must stay empty.
                if (!(spacer->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag)) {
                    fixedSpace += spacer->sizeHint().height();
                }
                continue;
            }
            if (item->isEmpty()) {
                continue;
            }
            const QRect at = placed(*item);
            const int natural = naturalHeight(*item);
            if (previousBottom) {
                const int gap = at.top() - *previousBottom;
                if (gap > spacing + fixedSpace + 1) {
                    std::ostringstream out;
                    out << gap << " pt between " << previousName << " and " << nameOf(*item) << " (spacing " << spacing
                        << ", fixed space " << fixedSpace << ")";
                    faults.push_back(out.str());
                }
            }
            if (at.height() > natural + 1) {
                std::ostringstream out;
                out << nameOf(*item) << " is " << at.height() << " pt high for " << natural << " pt of content";
                faults.push_back(out.str());
            }
            previousBottom = at.top() + std::min(at.height(), natural);
            previousName = nameOf(*item);
            fixedSpace = 0;
        }
    }
    return faults;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += "\n  " + line;
    }
    return text;
}

AccountSummaryRow* rowFor(OverviewView& overview, const QString& label) {
    for (AccountSummaryRow* row : overview.rows()) {
        if (row->accessibleName().startsWith(label + QStringLiteral(", "))) {
            return row;
        }
    }
    return nullptr;
}

QAbstractButton* tabButton(PopoverContent& content, const QString& title) {
    if (content.tabBar() == nullptr) {
        return nullptr;
    }
    for (QAbstractButton* segment : content.tabBar()->track().segments()) {
        if (segment->text() == title) {
            return segment;
        }
    }
    return nullptr;
}

TEST(PopoverInTray, keepsEveryRowAtItsNaturalHeightAtTheTopOfATallPopover) {
    TW_NEED_TRAY();
    ModelBench bench;
    ShellRecord record;
    AppModel& model = bench.make();
    model.showSampleDataForSnapshot();
    bench.settle();
    StatusItemController controller(model, test::shellServices(bench, record, true));
    controller.start();
    StatusItem* item = controller.mergedItem();
    ASSERT_NE(item, nullptr) << "the sample set shows one merged item";
    ASSERT_TRUE(untilTray([item] { return item->isVisible() && !item->geometry().isEmpty(); }));

    controller.togglePopover(item, std::nullopt);
    ASSERT_TRUE(controller.isPopoverShown());
    QWidget* window = controller.popoverWindow();
    ASSERT_TRUE(untilTray([window] { return window->isVisible(); }));
    bench.settle();
    QCoreApplication::processEvents();
    PopoverView* view = controller.popoverView();
    auto* content = view->findChild<PopoverContent*>(QStringLiteral("content"));
    auto* scroll = view->findChild<QScrollArea*>();
    ASSERT_NE(content, nullptr);
    ASSERT_NE(scroll, nullptr);
    const int tall = window->height();
    // The overview of ten accounts asks for the tallest popover the screen allows.
    EXPECT_GE(tall, 500);
    // Past the opening moments a view only grows the popover; another view takes its own height.
    bench.advance(1);

    int sized = tall;
    const auto check = [&](const std::string& where, bool newView) {
        bench.settle();
        QCoreApplication::processEvents();
        ASSERT_TRUE(untilTray([&] { return !content->testAttribute(Qt::WA_PendingResizeEvent); }));
        QCoreApplication::processEvents();
        const std::vector<std::string> faults = gapsUnder(*content);
        EXPECT_TRUE(faults.empty()) << where << ":" << joined(faults);
        // The content ends where its rows end; what the popover has beyond that lies below it.
        const int natural =
            content->hasHeightForWidth() ? content->heightForWidth(content->width()) : content->sizeHint().height();
        EXPECT_LE(content->height(), natural + 1) << where;
        EXPECT_LE(content->geometry().top(), 12) << where << ": the rows start at the top";
        if (newView) {
            // No ground left behind by the taller view before it: beyond the rows, only the
            // padding the height rule counts around them.
            EXPECT_LE(window->height(), tall) << where;
            EXPECT_LE(scroll->viewport()->height(), natural + 2 * PopoverLayout::contentPadding + 2) << where;
        } else {
            EXPECT_GE(window->height(), sized) << where << ": within one view the popover only grows";
        }
        sized = window->height();
    };

    check("overview", false);
    OverviewView* overview = content->overview();
    ASSERT_NE(overview, nullptr);
    AccountSummaryRow* stripe = rowFor(*overview, QStringLiteral("Stripe"));
    ASSERT_NE(stripe, nullptr);
    QTest::mouseClick(stripe, Qt::LeftButton);
    bench.settle();
    QCoreApplication::processEvents();
    ASSERT_NE(content->card(), nullptr) << "the account opens on its card";
    check("Stripe's card", true);

    for (const QString& tab : {QStringLiteral("Activity"), QStringLiteral("MRR")}) {
        QAbstractButton* button = tabButton(*content, tab);
        ASSERT_NE(button, nullptr) << tab.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        check("Stripe's " + tab.toStdString() + " tab", false);
    }
    ASSERT_NE(content->mrr(), nullptr);

    // Back to the overview, then the assistant account with its projects.
    auto* back = view->findChild<QAbstractButton*>(QStringLiteral("back"));
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    bench.settle();
    QCoreApplication::processEvents();
    overview = content->overview();
    ASSERT_NE(overview, nullptr);
    AccountSummaryRow* assistant = rowFor(*overview, QStringLiteral("Claude Code"));
    ASSERT_NE(assistant, nullptr);
    QTest::mouseClick(assistant, Qt::LeftButton);
    bench.settle();
    check("Claude Code's card", true);
    QAbstractButton* projects = tabButton(*content, QStringLiteral("Projects"));
    ASSERT_NE(projects, nullptr);
    QTest::mouseClick(projects, Qt::LeftButton);
    ASSERT_NE(content->projects(), nullptr);
    check("Claude Code's Projects tab", false);
    controller.closePopover();
}

} // namespace
} // namespace tw
