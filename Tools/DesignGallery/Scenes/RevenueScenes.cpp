// Scenes of the revenue tabs: the Activity tab with today's change, the hourly chart and a feed of
// every kind of figure, and with nothing yet; the MRR tab with every figure, and with the figures a
// provider does not report. Each scene holds London time and the gallery's moment while it is shown,
// so the chart's current hour is the same on every machine.
#include "Scenes/Scenes.hpp"

#include "Features/RevenueViews/RevenueActivityView.hpp"
#include "Features/RevenueViews/RevenueMRRView.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/TimeZone.hpp"
#include "GalleryModel.hpp"

#include <QObject>

#include <optional>
#include <string>
#include <vector>

namespace tw::gallery {
namespace {

using Kind = RecentActivity::Kind;

// Keeps the zone and the clock pinned for as long as the scene's view lives.
class MomentPin final : public QObject {
public:
    explicit MomentPin(QObject* owner)
        : QObject(owner)
        , zone_("Europe/London")
        , clock_(galleryNow()) {}

private:
    TimeZone::ScopedOverride zone_;
    Clock::ScopedOverride clock_;
};

RevenueBoard::Entry event(std::string id, Kind kind, std::string title, std::string detail, double amount,
                          double minutesAgo, std::optional<double> mrrDelta = std::nullopt,
                          std::string account = "Shop") {
    RevenueBoard::Entry e;
    e.activity = RecentActivity(std::move(id), std::move(title), std::move(detail), amount, "USD",
                                galleryNow().addingTimeInterval(-minutesAgo * 60), kind, mrrDelta);
    e.account = std::move(account);
    e.providerID = "stripe";
    return e;
}

std::vector<RevenueBoard::Entry> mixedFeed() {
    return {
        event("ch_1", Kind::payment, "Ada Lovelace", "Pro plan", 49, 4),
        event("sub_1", Kind::newSubscription, "Grace Hopper", "Team plan", 29, 18, 29),
        event("re_1", Kind::refund, "Alan Turing", "Refund", -12.5, 47),
        event("in_1", Kind::paymentFailed, "Edsger Dijkstra", "Card declined", 30, 95),
        event("ch_2", Kind::payment, "Barbara Liskov", "Annual plan", 1250, 185, std::nullopt, "Studio"),
        event("dp_1", Kind::dispute, "Ken Thompson", "Chargeback opened", -49, 260),
    };
}

std::vector<RevenueBoard::Entry> subscriptionFeed() {
    return {
        event("sub_2", Kind::newSubscription, "Grace Hopper", "Team plan", 29, 18, 29),
        event("ch_3", Kind::payment, "Ada Lovelace", "Pro plan", 49, 25),
        event("tr_1", Kind::trialStarted, "Donald Knuth", "14-day trial", 0, 70),
        event("tc_1", Kind::trialConverted, "Frances Allen", "Pro plan", 19, 140, 19),
        event("cn_1", Kind::canceled, "Dennis Ritchie", "Team plan", 0, 300, -29),
        event("rn_1", Kind::renewal, "Margaret Hamilton", "Annual plan", 240, 610),
    };
}

template <class View> QWidget* pinnedView(View* view) {
    new MomentPin(view);
    view->setClock([] { return galleryNow(); });
    return view;
}

void activityScenes(SceneList& list) {
    list.add(
        "RevenueActivityView", "today",
        [] {
            RevenueBoard board;
            board.today = 1843;
            board.comparableToday = 1843;
            board.sameTimeYesterday = 1612;
            board.hourly = std::vector<double>{0,   0, 0, 0, 0, 0, 35, 120, 240, 310, 190, 420,
                                               528, 0, 0, 0, 0, 0, 0,  0,   0,   0,   0,   0};
            board.feed = mixedFeed();
            return pinnedView(new RevenueActivityView(board));
        },
        328);
    list.add(
        "RevenueActivityView", "empty", [] { return pinnedView(new RevenueActivityView(RevenueBoard{})); }, 328);
}

void mrrScenes(SceneList& list) {
    list.add(
        "RevenueMRRView", "full",
        [] {
            RevenueBoard board;
            board.mrr = 4980;
            board.activeSubscriptions = 120;
            board.newMRR = 100;
            board.churnedMRR = 40;
            board.feed = subscriptionFeed();
            return pinnedView(new RevenueMRRView(board, "7d"));
        },
        328);
    list.add(
        "RevenueMRRView", "notReported",
        [] {
            RevenueBoard board;
            board.mrr = 1250;
            board.newMRR = 100;
            board.feed = {event("ch_4", Kind::payment, "Ada Lovelace", "Pro plan", 49, 4),
                          event("re_2", Kind::refund, "Alan Turing", "Refund", -12.5, 47)};
            return pinnedView(new RevenueMRRView(board, "7d"));
        },
        328);
}

} // namespace

void addRevenueScenes(SceneList& list) {
    activityScenes(list);
    mrrScenes(list);
}

} // namespace tw::gallery
