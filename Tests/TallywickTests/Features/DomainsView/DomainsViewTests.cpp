// The board on screen: the filter field's threshold and a query that outlives it, rows built only
// where they can be seen (also after scrolling), the acknowledge control on hover and in the context
// menu, "Fix", the acknowledged fold, and rows that keep their state across a republished board.
#include "Features/DomainsView/DomainsView.hpp"

#include "Features/DomainsView/DomainList.hpp"
#include "Features/DomainsView/DomainRow.hpp"
#include "Features/DomainsView/DomainsBoardModel.hpp"
#include "Foundation/Clock.hpp"
#include "TallywickTests/Features/DomainsView/DomainFixtures.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tw {
namespace {

using detail::DomainList;
using namespace test;

std::vector<DomainRecord> manyDomains(int count, int firstDays = 1) {
    std::vector<DomainRecord> list;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "site%04d.com", i);
        list.push_back(domainIn(name, firstDays + i));
    }
    return list;
}

struct Calls {
    int fixes = 0;
    std::vector<std::pair<std::string, bool>> acknowledged;
};

// A board view shown in a scroll area of the popover's width.
struct Board {
    Clock::ScopedOverride clock{domainNow()};
    TimeZone::ScopedOverride zone{"Europe/London"};
    std::shared_ptr<Calls> calls = std::make_shared<Calls>();
    std::unique_ptr<QScrollArea> area = std::make_unique<QScrollArea>();
    DomainsView* view = nullptr;

    explicit Board(DomainBoard board, int height = 600) {
        view = new DomainsView(
            std::move(board), [calls = calls] { ++calls->fixes; },
            [calls = calls](const DomainRecord& domain, bool on) {
                calls->acknowledged.emplace_back(domain.name, on);
            });
        area->setWidgetResizable(true);
        area->setWidget(view);
        area->resize(360, height);
        area->show();
        QApplication::processEvents();
    }

    DomainList* list(const char* name) const { return view->findChild<DomainList*>(QString::fromLatin1(name)); }
    QWidget* part(const char* name) const { return view->findChild<QWidget*>(QString::fromLatin1(name)); }
    bool shows(const char* name) const { return part(name) != nullptr && part(name)->isVisibleTo(view); }
};

std::vector<std::string> builtNames(const DomainList* list) {
    std::vector<std::string> names;
    for (const DomainRow* row : list->builtRows()) {
        names.push_back(row->model().name);
    }
    return names;
}

void hover(QWidget* widget, bool inside) {
    if (inside) {
        QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), widget->mapToGlobal(QPointF(4, 4)));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}

TEST(DomainsView, keepsAQueryInForceWhileTheFieldHides) {
    const auto nine = manyDomains(9, 40);
    Board board(boardOf({registrar(1, "Main", nine)}));
    ASSERT_TRUE(board.shows("filterField"));
    board.view->filterField()->setText(QStringLiteral("site000"));
    EXPECT_EQ(board.list("laterList")->rowCount(), 9u);
    board.view->filterField()->setText(QStringLiteral("site0001"));
    EXPECT_EQ(board.list("laterList")->rowCount(), 1u);

    // One domain goes: the field hides, yet its query still narrows the board.
    board.view->setBoard(boardOf({registrar(1, "Main", std::vector(nine.begin() + 1, nine.end()))}));
    EXPECT_FALSE(board.shows("filterField"));
    EXPECT_EQ(board.view->query(), QStringLiteral("site0001"));
    EXPECT_EQ(builtNames(board.list("laterList")), std::vector<std::string>{"site0001.com"});
}

TEST(DomainsView, buildsOnlyTheRowsOnScreen) {
    Board board(boardOf({registrar(1, "Main", manyDomains(2000, 40))}), 400);
    DomainList* later = board.list("laterList");
    ASSERT_EQ(later->rowCount(), 2000u);
    // The list is as tall as all its rows, so the popover can size itself and the scroll bar is true.
    EXPECT_EQ(later->height(), 2000 * later->rowHeight());
    const size_t screenful = 400 / static_cast<size_t>(later->rowHeight()) + 1;
    EXPECT_LE(later->builtRows().size(), screenful + 10);
    EXPECT_EQ(builtNames(later).front(), "site0000.com");

    board.area->verticalScrollBar()->setValue(board.area->verticalScrollBar()->maximum());
    QApplication::processEvents();
    const auto rows = later->builtRows();
    EXPECT_LE(rows.size(), screenful + 10);
    EXPECT_EQ(rows.back()->model().name, "site1999.com");
    // Each built row sits at its own index.
    for (const DomainRow* row : rows) {
        const int index = std::stoi(row->model().name.substr(4, 4));
        EXPECT_EQ(row->y(), index * later->rowHeight()) << row->model().name;
    }

    // Typing narrows the list; the rows built follow, and the board shrinks in its scroll area
    // rather than leaving the few rows left far below an empty stretch.
    board.view->filterField()->setText(QStringLiteral("site123"));
    QApplication::processEvents();
    EXPECT_EQ(later->rowCount(), 10u);
    EXPECT_EQ(builtNames(later).size(), 10u);
    EXPECT_EQ(board.area->verticalScrollBar()->maximum(), 0);
    EXPECT_LE(board.view->height(), board.area->viewport()->height());
    EXPECT_LT(later->mapTo(board.area->viewport(), QPoint()).y(), 400);

    // Narrowing step by step, each keystroke shrinks the board again.
    for (const char* query : {"site1", "site12", "site1", "site123"}) {
        board.view->filterField()->setText(QString::fromLatin1(query));
        QApplication::processEvents();
        EXPECT_EQ(board.view->height(), std::max(board.view->sizeHint().height(), board.area->viewport()->height()))
            << query;
        EXPECT_LT(later->mapTo(board.area->viewport(), QPoint()).y(), 400) << query;
    }
}

TEST(DomainsView, showsADomainListedTwiceAsTwoRows) {
    // Rows are keyed by account and name; a registrar repeating a domain must not lose a row.
    Board board(boardOf({registrar(1, "Main", std::vector{domainIn("twice.io", 3), domainIn("twice.io", 3)})}));
    const auto rows = board.list("dueList")->builtRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[0]->y(), rows[1]->y());
}

TEST(DomainsView, acknowledgesFromTheHoverButtonAndTheContextMenu) {
    const auto quiet = domainIn("quiet.io", 3);
    Board board(
        boardOf({registrar(1, "Main", std::vector{domainIn("loud.io", 4), quiet})}, {quiet.acknowledgementKey()}));
    DomainRow* loud = board.list("dueList")->builtRows().at(0);
    EXPECT_FALSE(loud->toggleButton()->isVisibleTo(loud));
    hover(loud, true);
    ASSERT_TRUE(loud->toggleButton()->isVisibleTo(loud));
    loud->toggleButton()->click();
    hover(loud, false);
    EXPECT_FALSE(loud->toggleButton()->isVisibleTo(loud));

    // The acknowledged list is folded at first; the context menu works without hovering.
    EXPECT_TRUE(board.list("acknowledgedList")->builtRows().empty());
    board.view->toggleAcknowledged();
    QApplication::processEvents();
    DomainRow* quietRow = board.list("acknowledgedList")->builtRows().at(0);
    EXPECT_DOUBLE_EQ(quietRow->model().opacity, 0.7);
    std::unique_ptr<QMenu> menu(quietRow->makeContextMenu(nullptr));
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("Warn Again"));
    menu->actions().at(0)->trigger();

    const std::vector<std::pair<std::string, bool>> expected = {{"loud.io", true}, {"quiet.io", false}};
    EXPECT_EQ(board.calls->acknowledged, expected);
}

TEST(DomainsView, foldsAcknowledgedDomainsBehindTheirHeader) {
    const auto quiet = domainIn("quiet.io", 3);
    Board board(
        boardOf({registrar(1, "Main", std::vector{domainIn("loud.io", 4), quiet})}, {quiet.acknowledgementKey()}));
    auto* header = board.view->findChild<QAbstractButton*>(QStringLiteral("acknowledgedHeader"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text(), QStringLiteral("Acknowledged (1)"));
    EXPECT_FALSE(board.shows("acknowledgedList"));

    header->click();
    EXPECT_TRUE(board.view->showsAcknowledged());
    EXPECT_TRUE(board.shows("acknowledgedList"));
    header->click();
    EXPECT_FALSE(board.shows("acknowledgedList"));

    // A typed query opens the list without touching the flag, which rules again once it is cleared.
    board.view->filterField()->setText(QStringLiteral(" "));
    EXPECT_TRUE(board.shows("acknowledgedList"));
    EXPECT_FALSE(board.view->showsAcknowledged());
    board.view->filterField()->clear();
    EXPECT_FALSE(board.shows("acknowledgedList"));
}

TEST(DomainsView, offersFixOnlyWhereTheUserMustAct) {
    Board board(boardOf({
        failing(registrar(1, "Rejected", std::vector{domainIn("kept.io", 4)}), "The key was rejected.", true),
        failing(registrar(2, "Limited", std::nullopt), "Too <b>many</b> requests.", false),
    }));
    const auto rows = board.view->findChildren<QWidget*>(QStringLiteral("problemRow"));
    ASSERT_EQ(rows.size(), 2);
    const auto text = [](QWidget* row) { return row->findChild<QLabel*>(QStringLiteral("problemText")); };
    EXPECT_EQ(text(rows[0])->text(), QStringLiteral("Limited: Too <b>many</b> requests."));
    // Provider text is never read as markup.
    EXPECT_EQ(text(rows[0])->textFormat(), Qt::PlainText);
    EXPECT_EQ(rows[0]->findChild<QAbstractButton*>(QStringLiteral("fixButton")), nullptr);
    auto* fix = rows[1]->findChild<QAbstractButton*>(QStringLiteral("fixButton"));
    ASSERT_NE(fix, nullptr);
    fix->click();
    EXPECT_EQ(board.calls->fixes, 1);
    // The failing account's kept domain still shows below its problem row.
    EXPECT_EQ(builtNames(board.list("dueList")), std::vector<std::string>{"kept.io"});
    EXPECT_FALSE(board.shows("noMatch"));
}

TEST(DomainsView, marksOnlyRealFailuresWithTheErrorTriangle) {
    Board board(boardOf({
        registrar(1, "Namecheap", std::nullopt, false),
        failing(registrar(2, "Limited", std::nullopt), "Too many requests.", false),
    }));
    const auto rows = board.view->findChildren<QWidget*>(QStringLiteral("problemRow"));
    ASSERT_EQ(rows.size(), 2);
    const auto text = [](QWidget* row) { return row->findChild<QLabel*>(QStringLiteral("problemText"))->text(); };
    const auto marked = [](QWidget* row, const char* name) {
        return row->findChild<QLabel*>(QString::fromLatin1(name)) != nullptr;
    };
    EXPECT_EQ(text(rows[0]), QStringLiteral("Namecheap: not loaded yet"));
    EXPECT_TRUE(marked(rows[0], "pendingMark"));
    EXPECT_FALSE(marked(rows[0], "errorMark"));
    EXPECT_EQ(text(rows[1]), QStringLiteral("Limited: Too many requests."));
    EXPECT_TRUE(marked(rows[1], "errorMark"));
    EXPECT_FALSE(marked(rows[1], "pendingMark"));
}

TEST(DomainsView, keepsRowsAndTheirHoverAcrossARepublishedBoard) {
    const std::vector<DomainRecord> domains = {domainIn("a.io", 3), domainIn("b.io", 40)};
    Board board(boardOf({registrar(1, "Main", domains)}));
    DomainRow* row = board.list("dueList")->builtRows().at(0);
    hover(row, true);

    auto more = domains;
    more.push_back(domainIn("c.io", 5));
    board.view->setBoard(boardOf({registrar(1, "Main", more)}));
    QApplication::processEvents();
    const auto due = board.list("dueList")->builtRows();
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0], row);
    EXPECT_TRUE(row->isHovering());
    EXPECT_EQ(due[1]->model().name, "c.io");
    EXPECT_FALSE(due[1]->isHovering());
    EXPECT_EQ(board.part("laterTitle")->property("text").toString(), QStringLiteral("Later"));

    // A query that matches nothing says so, quoting it as typed.
    board.view->filterField()->setText(QStringLiteral(" zz "));
    auto* noMatch = board.view->findChild<QLabel*>(QStringLiteral("noMatch"));
    EXPECT_TRUE(board.shows("noMatch"));
    EXPECT_EQ(noMatch->text(), QString::fromUtf8("No domain matches \u201C zz \u201D."));
    EXPECT_FALSE(board.shows("dueSection"));
    EXPECT_FALSE(board.shows("laterSection"));
}

} // namespace
} // namespace tw
