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
    std::vector<std::pair<QString, QString>> alerts;
    std::vector<std::string> opened;
};

inline StatusItemController::Services shellServices(ModelBench& bench, ShellRecord& record, bool tray) {
    StatusItemController::Services services;
    services.scheduler = bench.scheduler;
    services.clock = [&bench] { return bench.now(); };
    services.trayAvailable = tray;
    services.popUpMenu = [&record](QMenu& menu, QPoint) {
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

// Three enabled accounts "A", "B", "C" (and a disabled "D"), loaded into the model.
inline AppModel& threeAccounts(ModelBench& bench) {
    bench.add(ProviderID::poe, "A", "key");
    bench.add(ProviderID::poe, "B", "key");
    bench.add(ProviderID::poe, "C", "key");
    bench.add(ProviderID::poe, "D", "key", false);
    bench.serveUsage(40);
    AppModel& model = bench.make();
    model.reload();
    bench.settle();
    model.refresh(true);
    bench.settle();
    return model;
}

} // namespace tw::test
