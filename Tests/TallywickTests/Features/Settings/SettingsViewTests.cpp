// The settings window's root: it opens on accounts when the environment names no section, builds a
// fresh pane for each section chosen (and none for the section already on show), follows a pane that
// asks for the providers section, sizes itself for the window, and shows the version line under the
// sections.
#include "Features/Settings/SettingsView.hpp"

#include "Features/Settings/AccountsPane.hpp"
#include "Model/AppModel.hpp"
#include "Model/TimerScheduler.hpp"
#include "Support/Model/TallywickVersion.hpp"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

namespace tw {
namespace {

// A pane that sends the user to the providers section, as the advanced pane's "Open Providers" does.
class SendsToProviders : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void openProvidersRequested();
};

struct Window {
    AppModel model{AppModel::Services{}, [] { return Date(); }, std::make_shared<TimerScheduler>()};
    SettingsView view{model};

    Window() {
        model.showPreview({});
        view.resize(780, 540);
        view.show();
    }
};

TEST(SettingsView, opensOnAccountsAndBuildsAFreshPaneForEachSectionChosen) {
    Window w;
    EXPECT_EQ(w.view.section(), SettingsSection::accounts);
    EXPECT_EQ(w.view.openingSection(), "accounts");
    EXPECT_NE(qobject_cast<AccountsPane*>(w.view.pane()), nullptr);

    QPointer<QWidget> accounts = w.view.pane();
    w.view.sectionButton(SettingsSection::accounts)->click();
    EXPECT_EQ(w.view.pane(), accounts.data());

    w.view.sectionButton(SettingsSection::display)->click();
    EXPECT_EQ(w.view.section(), SettingsSection::display);
    EXPECT_NE(w.view.pane(), nullptr);
    EXPECT_EQ(qobject_cast<AccountsPane*>(w.view.pane()), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(accounts);

    w.view.sectionButton(SettingsSection::accounts)->click();
    EXPECT_NE(qobject_cast<AccountsPane*>(w.view.pane()), nullptr);
    EXPECT_NE(w.view.pane(), accounts.data());
}

TEST(SettingsView, windowSizeSidebarAndVersionFooter) {
    Window w;
    EXPECT_EQ(w.view.sizeHint(), QSize(780, 540));
    EXPECT_EQ(w.view.minimumSizeHint().width(), 780);
    EXPECT_EQ(w.view.sidebar()->width(), 176);
    EXPECT_EQ(w.view.pane()->mapTo(&w.view, QPoint(0, 0)).x(), 177);
    auto* version = qobject_cast<QLabel*>(w.view.versionLabel());
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text().toStdString(), "Version " + TallywickVersion::display());
    EXPECT_TRUE(version->textInteractionFlags() & Qt::TextSelectableByMouse);
    const AppEnvironment& environment = TallywickVersion::environment();
    EXPECT_EQ(w.view.environmentBadge() != nullptr, environment.label.has_value());
    if (w.view.environmentBadge() != nullptr) {
        EXPECT_EQ(w.view.environmentBadge()->toolTip().toStdString(), environment.detail.value_or(""));
    }
    for (SettingsSection section : allSettingsSections) {
        EXPECT_EQ(w.view.sectionButton(section)->text().toStdString(), title(section));
        EXPECT_EQ(w.view.sectionButton(section)->focusPolicy(), Qt::NoFocus);
    }
}

TEST(SettingsView, aPaneAskingForTheProvidersSwitchesTheSection) {
    Window w;
    w.view.sectionButton(SettingsSection::advanced)->click();
    SendsToProviders pane;
    w.view.followOpenProviders(&pane);
    w.view.followOpenProviders(&pane);
    QPointer<QWidget> before = w.view.pane();
    Q_EMIT pane.openProvidersRequested();
    EXPECT_EQ(w.view.section(), SettingsSection::providers);
    EXPECT_NE(w.view.pane(), before.data());

    // A plain pane without the signal is left alone.
    QObject plain;
    w.view.followOpenProviders(&plain);
    EXPECT_EQ(w.view.section(), SettingsSection::providers);
}

} // namespace
} // namespace tw

#include "SettingsViewTests.moc"
