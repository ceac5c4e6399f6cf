// Scenes of the popover shell: no account, a tag that matches nothing, a refresh running, an update
// on offer, forty accounts under seven tags with the More list open, and long names and tags. Each
// popover is as tall as its host would make it for the height it reports, and its clock and zone
// stay pinned to the gallery's moment while it is built and drawn.
#include "Scenes/Scenes.hpp"

#include "DesignSystem/GlassSurface.hpp"
#include "DesignSystem/SelectableButton.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/PopoverView/PopoverView.hpp"
#include "Features/PopoverView/SegmentTrack.hpp"
#include "Features/PopoverView/TagFilterBar.hpp"
#include "Features/PopoverView/TagMoreList.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/TimeZone.hpp"
#include "GalleryModel.hpp"
#include "Model/AppModel.hpp"
#include "Support/Catalogue/SampleData.hpp"

#include <QGraphicsDropShadowEffect>
#include <QTimer>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tw::gallery {
namespace {

// The host's rule for the popover's height from a report: 104 px of chrome, 34 more for the tag bar.
int fittedHeight(double content, bool showsTagBar, double tallest = 640) {
    if (content <= 0) {
        return 420;
    }
    return static_cast<int>(std::clamp(content + 104 + (showsTagBar ? 34 : 0), 220.0, tallest));
}

// Keeps the gallery's moment and zone for as long as the scene lives, so the footer's relative time
// reads the same on every run.
class PinnedScene final : public QWidget {
public:
    PinnedScene()
        : zone_("Europe/London")
        , clock_(galleryNow()) {}

    void setOverlay(std::function<void()> place) { place_ = std::move(place); }

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (place_) {
            QTimer::singleShot(0, this, [this] { place_(); });
        }
    }

private:
    TimeZone::ScopedOverride zone_;
    Clock::ScopedOverride clock_;
    std::function<void()> place_;
};

PopoverView* popover(AppModel::Preview preview, QWidget* owner, std::optional<UUID> selection = std::nullopt,
                     PopoverStart start = {}, double tallest = 640) {
    AppModel* model = previewModel(std::move(preview), owner);
    auto report = std::make_shared<std::pair<double, bool>>(0, false);
    PopoverView::Callbacks callbacks;
    callbacks.onContentHeight = [report](double height, bool showsTagBar, const std::string&) {
        *report = {height, showsTagBar};
    };
    auto* view = new PopoverView(*model, std::move(selection), std::move(callbacks), start, owner);
    view->setFixedSize(static_cast<int>(Tokens::Size::popoverWidth),
                       fittedHeight(report->first, report->second, tallest));
    return view;
}

QWidget* scene(AppModel::Preview preview, std::optional<UUID> selection = std::nullopt, PopoverStart start = {},
               double tallest = 640) {
    auto* root = new PinnedScene;
    root->setFixedSize(static_cast<int>(Tokens::Size::popoverWidth), 10);
    PopoverView* view = popover(std::move(preview), root, std::move(selection), start, tallest);
    root->setFixedSize(view->size());
    return root;
}

AppModel::Preview sample(Date now) {
    AppModel::Preview preview;
    preview.config = SampleData::config(DisplaySettings{}, {});
    preview.states = SampleData::states(now);
    preview.lastRefreshAt = now.addingTimeInterval(-4 * 60);
    return preview;
}

// Forty accounts: the sample's ten four times over, each under one of seven tags.
AppModel::Preview manyAccounts(Date now) {
    const std::array<const char*, 7> tags{"Agency",   "Clients", "Infra",       "Marketing",
                                          "Personal", "SaaS",    "Side project"};
    AppModel::Preview preview;
    preview.config = SampleData::config(DisplaySettings{}, {});
    preview.config.accounts.clear();
    const std::vector<AccountState> ten = SampleData::states(now);
    for (size_t copy = 0; copy < 4; ++copy) {
        for (size_t i = 0; i < ten.size(); ++i) {
            AccountState state = ten[i];
            state.account.id = UUID();
            state.account.label = ten[i].account.label + (copy == 0 ? "" : " " + std::to_string(copy + 1));
            state.account.tags = {tags[(copy * ten.size() + i) % tags.size()]};
            preview.config.accounts.push_back(state.account);
            preview.states.push_back(std::move(state));
        }
    }
    preview.activeTag = std::nullopt;
    preview.lastRefreshAt = now.addingTimeInterval(-40);
    return preview;
}

std::optional<UUID> accountNamed(const AppModel::Preview& preview, const std::string& label) {
    for (const AccountState& state : preview.states) {
        if (state.account.label == label) {
            return state.id();
        }
    }
    return std::nullopt;
}

// The More list as its popover shows it, under the More segment, over the popover.
QWidget* moreOpen(AppModel::Preview preview) {
    auto* root = new PinnedScene;
    PopoverView* view = popover(std::move(preview), root);
    auto* bar = view->findChild<TagFilterBar*>();
    AppModel* model = root->findChild<AppModel*>();
    auto* list = new TagMoreList(model->config().allTags(), model->activeTag(), [](const std::string&) {});
    auto* overlay = new GlassSurface(VisualEffectMaterial::popover, Tokens::Radius::popover, list, root);
    overlay->adjustSize();
    // On the desktop the list is its own window with the system's shadow; here one is drawn.
    auto* shadow = new QGraphicsDropShadowEffect(overlay);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 70));
    overlay->setGraphicsEffect(shadow);
    root->setFixedSize(view->size());
    root->setOverlay([root, bar, overlay] {
        const QWidget* more = bar->track().segments().back();
        const QPoint below = more->mapTo(root, QPoint(more->width() / 2, more->height() + 4));
        overlay->move(std::clamp(below.x() - overlay->width() / 2, 4, root->width() - overlay->width() - 4), below.y());
        overlay->raise();
    });
    return root;
}

} // namespace

void addPopoverScenes(SceneList& list) {
    constexpr int width = static_cast<int>(Tokens::Size::popoverWidth);
    list.add(
        "PopoverView", "empty", [] { return scene(AppModel::Preview{}); }, width, true);
    list.add(
        "PopoverView", "emptyTag",
        [] {
            auto preview = sample(galleryNow());
            preview.activeTag = "Archive";
            return scene(std::move(preview));
        },
        width, true);
    list.add(
        "PopoverView", "loading",
        [] {
            auto preview = sample(galleryNow());
            preview.isRefreshing = true;
            return scene(std::move(preview));
        },
        width, true);
    list.add(
        "PopoverView", "update",
        [] {
            auto preview = sample(galleryNow());
            preview.availableUpdate =
                AvailableUpdate{"0.2.0", 20, *URL::make("https://updates.example.com/Tallywick-0.2.0.tar.gz")};
            return scene(std::move(preview));
        },
        width, true);
    // A pass whose every fetch failed: the footer keeps when the figures were read and says so.
    list.add(
        "PopoverView", "refreshFailed",
        [] {
            auto preview = sample(galleryNow());
            for (AccountState& state : preview.states) {
                if (state.snapshot) {
                    state.snapshot->fetchedAt = galleryNow().addingTimeInterval(-12 * 60);
                }
            }
            preview.lastPassFailed = true;
            return scene(std::move(preview));
        },
        width, true);
    // The whole popover over the sample set, as tall as its overview: ledger, insights and rows.
    list.add(
        "PopoverView", "full", [] { return scene(sample(galleryNow()), std::nullopt, {}, 1400); }, width, true);
    // A revenue account open on its activity, under the tab bar.
    list.add(
        "PopoverView", "detailTabs",
        [] {
            auto preview = sample(galleryNow());
            const auto stripe = accountNamed(preview, "Stripe");
            return scene(std::move(preview), stripe, PopoverStart{AccountTab::activity, false});
        },
        width, true);
    // The card of a coding assistant, its projects one tab away.
    list.add(
        "PopoverView", "detailCard",
        [] {
            auto preview = sample(galleryNow());
            const auto claude = accountNamed(preview, "Claude Code");
            return scene(std::move(preview), claude);
        },
        width, true);
    list.add(
        "PopoverView", "domains",
        [] {
            return scene(sample(galleryNow()), std::nullopt, PopoverStart{std::nullopt, true});
        },
        width, true);
    list.add(
        "PopoverView", "manyAccounts", [] { return moreOpen(manyAccounts(galleryNow())); }, width, true);
    list.add(
        "PopoverView", "longNames",
        [] {
            auto preview = sample(galleryNow());
            const std::array<const char*, 5> tags{"Enterprise customers in Europe", "Internal tooling and infra",
                                                  "Marketing site", "Q4 launch", "Very long experimental tag"};
            for (size_t i = 0; i < preview.states.size(); ++i) {
                auto& state = preview.states[i];
                state.account.label = "Northwind Traders International Holdings " + state.account.label;
                state.account.tags = {tags[i % tags.size()]};
                preview.config.accounts[i] = state.account;
            }
            return scene(std::move(preview));
        },
        width, true);
}

} // namespace tw::gallery
