// The popover's one-line labels at its width in the Linux UI font, for the ten sample accounts: the
// overview, the domain board and every account's detail on each tab it offers. A label that is cut
// short or wider than the room it has means the layout measured it in another font than it draws
// it in. (Rows that paint their own text are not labels and are not looked at here.)
#include "DesignSystem/ElidedLabel.hpp"
#include "Features/PopoverView/PopoverView.hpp"
#include "Model/AppModel.hpp"
#include "Support/Popover/AccountTab.hpp"
#include "TallywickTests/Model/ModelBench.hpp"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

using test::ModelBench;

// The faults among the visible one-line labels under `root`; `seen` counts the labels looked at.
std::vector<std::string> cutLines(QWidget& root, int& seen) {
    std::vector<std::string> faults;
    for (QLabel* label : root.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&root) || label->wordWrap() || label->text().isEmpty() ||
            label->textFormat() == Qt::RichText || label->text().contains(QLatin1Char('\n'))) {
            continue;
        }
        ++seen;
        const QString name =
            label->objectName().isEmpty() ? QString::fromLatin1(label->metaObject()->className()) : label->objectName();
        if (auto* elided = qobject_cast<detail::ElidedLabel*>(label)) {
            if (elided->shownText() != elided->text()) {
                faults.push_back(name.toStdString() + ": \"" + elided->text().toStdString() + "\" cut to \"" +
                                 elided->shownText().toStdString() + "\"");
            }
            continue;
        }
        const double width = QFontMetricsF(label->font(), label).horizontalAdvance(label->text());
        if (width > label->contentsRect().width() + 0.5) {
            faults.push_back(name.toStdString() + ": \"" + label->text().toStdString() + "\" needs " +
                             std::to_string(width) + " in " + std::to_string(label->contentsRect().width()));
        }
    }
    return faults;
}

TEST(PopoverTextFit, everyLineOfEveryBranchFitsAtThePopoversWidth) {
    ModelBench bench;
    AppModel& model = bench.make();
    model.showSampleDataForSnapshot();
    bench.settle();
    struct Opening {
        std::string where;
        std::optional<UUID> selection;
        PopoverStart start;
    };
    std::vector<Opening> openings = {{"overview", std::nullopt, {}}, {"domains", std::nullopt, {std::nullopt, true}}};
    for (const AccountState& state : model.menuBarStates()) {
        for (const AccountTab tab :
             {AccountTab::overview, AccountTab::activity, AccountTab::mrr, AccountTab::projects}) {
            openings.push_back({state.account.label + ", " + std::string(rawValue(tab)), state.id(), {tab, false}});
        }
    }
    for (const Opening& opening : openings) {
        PopoverView view(model, opening.selection, {}, opening.start);
        view.resize(360, 820);
        view.show();
        QApplication::processEvents();
        int seen = 0;
        const std::vector<std::string> faults = cutLines(view, seen);
        EXPECT_GT(seen, 0) << opening.where << ": the walk reached the popover's lines";
        std::string text;
        for (const std::string& fault : faults) {
            text += "\n  " + fault;
        }
        EXPECT_TRUE(faults.empty()) << opening.where << ":" << text;
    }
}

} // namespace
} // namespace tw
