// Scenes of the desktop widgets: every kind in every size it offers, drawn from the built-in preview,
// from the ten sample accounts and from a snapshot without accounts; plus the states a configured
// widget can be in (a chosen tag, a chosen metric, an account that needs attention, a series too
// short to chart, no balances). Every scene is built on Thursday 18 September 2025 at noon in London.
#include "Scenes/Scenes.hpp"

#include "Foundation/Clock.hpp"
#include "Foundation/TimeZone.hpp"
#include "GalleryModel.hpp"
#include "Support/Catalogue/SampleData.hpp"
#include "Support/Widget/Timelines.hpp"
#include "WidgetTile.hpp"

#include <QHBoxLayout>

#include <string>
#include <utility>

namespace tw::gallery {
namespace {

// The sample accounts as the application would publish them over the last 30 days.
WidgetSnapshot richSnapshot() {
    TimeZone::ScopedOverride zone("Europe/London");
    Clock::ScopedOverride clock(galleryNow());
    // The preview is made once, on first use: here, on the gallery's day.
    SnapshotReader::preview();
    return WidgetSnapshot(SampleData::states(galleryNow()), "Last 30 days", 30, std::nullopt, 3600, galleryNow());
}

SnapshotEntry entryOf(WidgetSnapshot snapshot, Selection selection = {}) {
    return {galleryNow(), std::move(snapshot), std::move(selection)};
}

// The tile as it sits on the desktop, at its family's size.
QWidget* tileScene(WidgetKind::Id kind, WidgetFamily family, const SnapshotEntry& entry) {
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new WidgetTile(kind, family, entry), 0, Qt::AlignLeft);
    layout->addStretch(1);
    return holder;
}

std::string name(std::string_view text) {
    return std::string(text);
}

void add(SceneList& list, WidgetKind::Id kind, WidgetFamily family, const std::string& state, SnapshotEntry entry) {
    const std::string view = name(WidgetKind::of(kind).displayName) + "Widget";
    list.add(
        view, name(WidgetKind::familyName(family)) + "-" + state,
        [kind, family, entry = std::move(entry)] { return tileScene(kind, family, entry); },
        WidgetKind::size(family)[0], true);
}

} // namespace

void addWidgetScenes(SceneList& list) {
    const WidgetSnapshot rich = richSnapshot();
    const WidgetSnapshot empty(1, galleryNow(), "Last 30 days", 30, {});
    for (const WidgetKind& kind : WidgetKind::all()) {
        for (const WidgetFamily family : kind.families) {
            add(list, kind.id, family, "preview", Timelines::previewEntry());
            add(list, kind.id, family, "rich", entryOf(rich));
            add(list, kind.id, family, "empty", entryOf(empty));
        }
    }

    // A chosen tag: the header names it, the small size adds the window title.
    std::string tag = "studio";
    for (const WidgetSnapshot::Account& account : rich.accounts) {
        if (!account.tags.empty()) {
            tag = account.tags.front();
            break;
        }
    }
    for (const WidgetFamily family : {WidgetFamily::small, WidgetFamily::medium}) {
        add(list, WidgetKind::Id::ledger, family, "tagged", entryOf(rich, {std::nullopt, std::nullopt, tag}));
    }

    // The preview's orders, charted and as one number.
    const WidgetSnapshot& preview = SnapshotReader::preview();
    const Selection orders{preview.accounts[0].id, "orders", std::nullopt};
    add(list, WidgetKind::Id::trend, WidgetFamily::large, "metric", entryOf(preview, orders));
    add(list, WidgetKind::Id::metric, WidgetFamily::small, "metric", entryOf(preview, orders));

    // A cost account with a balance that waits on the user, in each size.
    WidgetSnapshot attention = preview;
    attention.accounts[1].status = WidgetSnapshot::Account::Status::needsAction;
    attention.accounts[1].usedPercent = 94;
    for (const WidgetFamily family : {WidgetFamily::small, WidgetFamily::medium, WidgetFamily::large}) {
        add(list, WidgetKind::Id::account, family, "needsAction",
            entryOf(attention, {attention.accounts[1].id, std::nullopt, std::nullopt}));
    }

    // An account added but never read: no figures, and a line that says it was not refreshed yet.
    WidgetSnapshot unread = preview;
    WidgetSnapshot::Account& fresh = unread.accounts[1];
    fresh.status = WidgetSnapshot::Account::Status::error;
    fresh.fetchedAt.reset();
    fresh.window.reset();
    fresh.history.clear();
    fresh.remaining.reset();
    fresh.limit.reset();
    fresh.usedPercent.reset();
    fresh.projectionLine.reset();
    add(list, WidgetKind::Id::account, WidgetFamily::medium, "neverRead",
        entryOf(unread, {fresh.id, std::nullopt, std::nullopt}));

    // An account of one day only: no chart yet.
    WidgetSnapshot young = preview;
    young.accounts[0].history.resize(1);
    add(list, WidgetKind::Id::trend, WidgetFamily::medium, "oneDay", entryOf(young));

    // The sample account closest to running out, in the large account widget.
    if (const std::vector<WidgetSnapshot::Account> balances = rich.balances(); !balances.empty()) {
        add(list, WidgetKind::Id::account, WidgetFamily::large, "richBalance",
            entryOf(rich, {balances.front().id, std::nullopt, std::nullopt}));
    }
}

} // namespace tw::gallery
