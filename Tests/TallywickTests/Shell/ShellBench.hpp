// The model bench with the tray controller's services recorded instead of shown: menus popped up,
// alerts, opened pages, all on the bench's manual time.
#pragma once

#include "Shell/StatusItemController.hpp"
#include "TallywickTests/Model/ModelBench.hpp"

#include <QMenu>
#include <QPoint>
#include <QString>

#include <string>
#include <vector>

namespace tw::test {

struct ShellRecord {
    std::vector<std::vector<QString>> menus; // the titles of each menu popped up
    std::vector<QPoint> menuPoints;          // and where
    std::vector<std::pair<QString, QString>> alerts;
    std::vector<std::string> opened;
};

inline StatusItemController::Services shellServices(ModelBench& bench, ShellRecord& record, bool tray) {
    StatusItemController::Services services;
    services.scheduler = bench.scheduler;
    services.clock = [&bench] { return bench.now(); };
    services.trayAvailable = tray;
    services.popUpMenu = [&record](QMenu& menu, QPoint at) {
        record.menuPoints.push_back(at);
        std::vector<QString> titles;
        for (QAction* action : menu.actions()) {
            titles.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        record.menus.push_back(titles);
    };
    services.showAlert = [&record](const QString& text, const QString& info) {
        record.alerts.emplace_back(text, info);
    };
    services.openURL = [&record](const URL& url) { record.opened.push_back(url.absoluteString()); };
    return services;
}

// The bench's accounts loaded into the model, each with a reading.
inline AppModel& loadedWithReadings(ModelBench& bench) {
    bench.serveUsage(40);
    AppModel& model = bench.make();
    model.reload();
    bench.settle();
    model.refresh(true);
    bench.settle();
    return model;
}

// Three enabled accounts "A", "B", "C" (and a disabled "D"), loaded into the model.
inline AppModel& threeAccounts(ModelBench& bench) {
    bench.add(ProviderID::poe, "A", "key");
    bench.add(ProviderID::poe, "B", "key");
    bench.add(ProviderID::poe, "C", "key");
    bench.add(ProviderID::poe, "D", "key", false);
    return loadedWithReadings(bench);
}

// Ten enabled accounts "A01" to "A10", each with a reading, in that configuration order.
inline AppModel& tenAccounts(ModelBench& bench) {
    for (int i = 1; i <= 10; ++i) {
        bench.add(ProviderID::poe, (i < 10 ? "A0" : "A") + std::to_string(i), "key");
    }
    return loadedWithReadings(bench);
}

// The labels of the tray's accounts, in configuration order.
inline std::vector<std::string> configurationOrder(const AppModel& model) {
    std::vector<std::string> labels;
    for (const AccountState& state : model.menuBarStates()) {
        labels.push_back(state.account.label);
    }
    return labels;
}

} // namespace tw::test
