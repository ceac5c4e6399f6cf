// The domain board for a large portfolio: 5,000 domains of twenty registrar accounts, opened in a
// scroll area of the popover's size (board built, view built, laid out and painted offscreen), and
// one keystroke in its filter (lists narrowed, laid out and painted again). The board
// builds only the rows on screen, so both stay far below a frame.
#include "Features/DomainsView/DomainsView.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "OffscreenBenchmarkMain.hpp"
#include "Providers/LedgerSide.hpp"
#include "Support/Model/AccountState.hpp"
#include "Support/Model/DomainBoard.hpp"
#include "Support/Model/DomainRecord.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tw;

constexpr int registrars = 20;
constexpr int domainsPerRegistrar = 250;

// The application lives in main, so it is gone before the library's own statics are destroyed at
// exit (one held in a static outlived them and crashed on the way out).
QApplication& application() {
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

Date now() {
    return Date::fromTimeIntervalSinceReferenceDate(780000000);
}

struct Portfolio {
    std::vector<AccountState> states;
    std::set<std::string> acknowledged;
};

// Expiries spread over two years, a day-of-the-week time each; every twentieth domain acknowledged.
const Portfolio& portfolio() {
    static const Portfolio built = [] {
        Portfolio p;
        for (int r = 0; r < registrars; ++r) {
            AccountState state;
            char id[37];
            std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", r + 1);
            state.account.id = *UUID::fromString(id);
            state.account.label = "Registrar " + std::to_string(r + 1);
            state.descriptor.id = ProviderID::godaddy;
            state.descriptor.ledgerSide = LedgerSide::domains;
            UsageSnapshot snapshot;
            snapshot.accountID = state.account.id;
            std::vector<DomainRecord> domains;
            for (int d = 0; d < domainsPerRegistrar; ++d) {
                const int n = r * domainsPerRegistrar + d;
                char domain[40];
                std::snprintf(domain, sizeof domain, "brand%04d-%02d.com", n, r);
                const double offset = (n * 7919 % 730) * 86400.0 + (n % 7) * 3600.0 - 20 * 86400.0;
                domains.emplace_back(domain, now().addingTimeInterval(offset), n % 3 == 0);
                if (n % 20 == 0) {
                    p.acknowledged.insert(domains.back().acknowledgementKey());
                }
            }
            snapshot.domains = std::move(domains);
            state.snapshot = std::move(snapshot);
            p.states.push_back(std::move(state));
        }
        return p;
    }();
    return built;
}

// Counts the paint events of the lists, so a run that painted nothing is reported, not timed.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The board in a scroll area of the popover's size on the offscreen platform, painted into the
// window's backing store as on screen: paint() runs the event loop, which lays out and paints.
struct OpenBoard {
    std::unique_ptr<QScrollArea> area = std::make_unique<QScrollArea>();
    DomainsView* view = nullptr;
    PaintCounter counter;

    OpenBoard() {
        view = new DomainsView(
            DomainBoard(portfolio().states, portfolio().acknowledged), [] {}, [](const DomainRecord&, bool) {});
        for (const char* name : {"dueList", "laterList", "acknowledgedList"}) {
            view->findChild<QWidget*>(QString::fromLatin1(name))->installEventFilter(&counter);
        }
        area->setWidgetResizable(true);
        area->setWidget(view);
        area->resize(360, 760);
        area->show();
        paint();
    }

    void paint() { QApplication::processEvents(); }

    // How often the lists painted since the last call.
    int painted() { return std::exchange(counter.paints, 0); }
};

void openBoard(benchmark::State& state) {
    application();
    Clock::ScopedOverride clock(now());
    portfolio();
    for (auto _ : state) {
        auto board = std::make_unique<OpenBoard>();
        state.PauseTiming();
        if (!board->painted()) {
            state.SkipWithError("the board was not painted");
            break;
        }
        board.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(openBoard)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Typing one more character, then taking it back: each is one keystroke.
void filterKeystroke(benchmark::State& state) {
    application();
    Clock::ScopedOverride clock(now());
    OpenBoard board;
    QLineEdit* field = board.view->filterField();
    field->setText(QStringLiteral("brand1"));
    board.paint();
    board.painted();
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        field->setText(longer ? QStringLiteral("brand12") : QStringLiteral("brand1"));
        board.paint();
    }
    const int paints = board.painted();
    if (paints == 0) {
        state.SkipWithError("the keystrokes painted nothing");
    }
    // Each list on screen paints once per keystroke: more would mean the platform painted as well.
    state.counters["listPaints"] = benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
}
BENCHMARK(filterKeystroke)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The keystroke that matches every domain through its registrar label: the longest lists.
void filterKeystrokeEverything(benchmark::State& state) {
    application();
    Clock::ScopedOverride clock(now());
    OpenBoard board;
    QLineEdit* field = board.view->filterField();
    board.painted();
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        field->setText(longer ? QStringLiteral("registrar") : QStringLiteral("registra"));
        board.paint();
    }
    const int paints = board.painted();
    if (paints == 0) {
        state.SkipWithError("the keystrokes painted nothing");
    }
    // Each list on screen paints once per keystroke: more would mean the platform painted as well.
    state.counters["listPaints"] = benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
}
BENCHMARK(filterKeystrokeEverything)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    return tw::bench::runOffscreenBenchmarks(argc, argv);
}
