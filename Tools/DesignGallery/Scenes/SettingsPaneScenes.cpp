// Scenes of the settings window's providers, display and advanced panes at the pane's size beside
// the sidebar: the whole catalogue, a search, a group, a search that finds nothing; the display
// settings with merging off and on; the advanced pane fresh, with reported outcomes and with its
// footprint. Built at the gallery's pinned moment over the sample accounts.
#include "Scenes/Scenes.hpp"

#include "Features/Settings/AdvancedPane.hpp"
#include "Features/Settings/AdvancedPaneModel.hpp"
#include "Features/Settings/DisplayPane.hpp"
#include "Features/Settings/ProviderFilterChip.hpp"
#include "Features/Settings/ProvidersPane.hpp"
#include "Features/Settings/ProvidersPaneModel.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/TimeZone.hpp"
#include "GalleryModel.hpp"
#include "HostAPI/KeychainError.hpp"
#include "Model/TimerScheduler.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Support/Catalogue/SampleData.hpp"

#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace tw::gallery {
namespace {

// The settings window is 780 wide; the sidebar and its divider take 177 of it.
constexpr int paneWidth = 603;

QWidget* pinned(const std::function<QWidget*()>& build) {
    TimeZone::ScopedOverride zone("Europe/London");
    Clock::ScopedOverride clock(galleryNow());
    return build();
}

AppModel::Preview samplePreview(const DisplaySettings& display = {}) {
    AppModel::Preview preview;
    preview.config = SampleData::config(display, {});
    preview.states = SampleData::states(galleryNow());
    return preview;
}

// A pane at a fixed height inside the stage, so its own scroll area decides what shows.
QWidget* framed(QWidget* pane, int height, AppModel* model) {
    auto* frame = new QWidget;
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    pane->setParent(frame);
    layout->addWidget(pane);
    frame->setFixedSize(paneWidth, height);
    model->setParent(frame);
    return frame;
}

QWidget* providers(const std::function<void(ProvidersPane&)>& adjust = {}) {
    return pinned([&] {
        AppModel* model = previewModel(samplePreview());
        auto* pane = new ProvidersPane(
            *model, ProviderManifest::all(), [](const std::string&) {},
            [](AppModel&, ProviderID, QWidget*) { return nullptr; });
        if (adjust) {
            adjust(*pane);
        }
        return framed(pane, 540, model);
    });
}

QWidget* display(bool merged, bool tray = true) {
    return pinned([&] {
        DisplaySettings settings;
        settings.mergeIcons = merged;
        settings.mergedIcon = DisplaySettings::MergedIcon::severity;
        AppModel* model = previewModel(samplePreview(settings));
        model->setHasTray(tray);
        auto* pane = new DisplayPane(*model, [](bool) {});
        return framed(pane, merged ? 1200 : 1080, model);
    });
}

AdvancedPane::Services quietServices(bool keyManager) {
    AdvancedPane::Services services;
    services.keyManagerInstalled = keyManager;
    services.openKeyManager = [] {};
    services.reveal = [](const std::filesystem::path&, std::function<void(bool)>) {};
    services.copyText = [](const std::string&) {};
    services.debugLog = [] { return std::string(); };
    services.logFile = "/home/sam/.config/tallywick/tallywick.log";
    services.configFile = [] { return std::filesystem::path("/home/sam/.config/tallywick/config.json"); };
    return services;
}

QWidget* advanced(const std::function<void(AdvancedPane&)>& adjust, bool sampled, bool keyManager = true) {
    return pinned([&] {
        AppModel* model = nullptr;
        if (sampled) {
            AppModel::Services services;
            services.sampleMetrics = [](Date) { return std::optional(ProcessMetrics{87ull * 1048576, 1.84, 14}); };
            const Date now = galleryNow();
            model = new AppModel(
                std::move(services), [now] { return now; }, std::make_shared<TimerScheduler>());
            model->showPreview(samplePreview());
            model->startSamplingMetrics();
            model->stopSamplingMetrics();
        } else {
            model = previewModel(samplePreview());
        }
        auto* pane = new AdvancedPane(*model, quietServices(keyManager));
        if (adjust) {
            adjust(*pane);
        }
        return framed(pane, sampled ? 1290 : 1060, model);
    });
}

} // namespace

void addSettingsPaneScenes(SceneList& list) {
    list.add(
        "ProvidersPane", "catalogue", [] { return providers(); }, paneWidth);
    list.add(
        "ProvidersPane", "search", [] { return providers([](ProvidersPane& p) { p.setQuery("balance"); }); },
        paneWidth);
    list.add(
        "ProvidersPane", "group", [] { return providers([](ProvidersPane& p) { p.setGroup("revenue"); }); }, paneWidth);
    // The providers this build lists by name only, each card marked and saying why.
    list.add(
        "ProvidersPane", "listed-only",
        [] {
            return providers([](ProvidersPane& p) { p.setGroup(std::string(ProvidersPaneModel::listedOnlyChipID)); });
        },
        paneWidth);
    // A group holding providers that read and providers only listed: those that read come first.
    list.add(
        "ProvidersPane", "listed-beside-read",
        [] { return providers([](ProvidersPane& p) { p.setGroup("credits"); }); }, paneWidth);
    list.add(
        "ProvidersPane", "nothing-matches",
        [] {
            return providers([](ProvidersPane& p) {
                p.setGroup("domains");
                p.setQuery("stripe");
            });
        },
        paneWidth);
    list.add(
        "DisplayPane", "default", [] { return display(false); }, paneWidth);
    list.add(
        "DisplayPane", "merged", [] { return display(true); }, paneWidth);
    // A desktop without a tray: the tray settings are kept for when one appears.
    list.add(
        "DisplayPane", "no-tray", [] { return display(false, false); }, paneWidth);
    list.add(
        "AdvancedPane", "default", [] { return advanced({}, false); }, paneWidth);
    list.add(
        "AdvancedPane", "no-key-manager", [] { return advanced({}, false, false); }, paneWidth);
    list.add(
        "AdvancedPane", "outcomes",
        [] {
            return advanced(
                [](AdvancedPane& p) {
                    p.showStatuses("Imported 3 account(s).", "/home/sam/Downloads/Tallywick Report 2025-09-18.txt");
                    p.copyDebugLog();
                },
                false);
        },
        paneWidth);
    // A restore on a computer whose keyring is not running: the sentence that says what came in.
    list.add(
        "AdvancedPane", "importWithoutKeyring",
        [] {
            return advanced(
                [](AdvancedPane& p) {
                    p.showStatuses(
                        AdvancedPaneModel::importStatus(3, 2, KeychainError::unexpectedStatus(-25291).what()),
                        "/home/sam/Downloads/Tallywick Report 2025-09-18.txt");
                },
                false);
        },
        paneWidth);
    // A reset whose keyring did not answer: the accounts are gone, and the sentence names what is left.
    list.add(
        "AdvancedPane", "resetWithKeysLeft",
        [] {
            return advanced(
                [](AdvancedPane& p) {
                    const std::vector<std::string> labels(7,
                                                          "Tallywick: tallywick.2f4c1a9e-5b7d-4e31-9c0a-8d6e2b1f7a53");
                    p.showStatuses(KeychainError::leftAfterReset(labels, KeychainError::unexpectedStatus(
                                                                             -25291, KeychainError::Reason::timedOut)),
                                   std::nullopt);
                },
                false);
        },
        paneWidth);
    list.add(
        "AdvancedPane", "footprint", [] { return advanced({}, true); }, paneWidth);
}

} // namespace tw::gallery
