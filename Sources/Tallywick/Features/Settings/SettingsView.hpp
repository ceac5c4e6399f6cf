// The settings window's root: a fixed sidebar of sections on the left (with the version footer at
// its bottom), a hairline, and the pane of the selected section on the right. The pane is built anew
// each time its section is chosen, so a pane always starts from its starting values. The window
// opens on the section that TALLYWICK_OPEN_SECTION names exactly, else on accounts.
#pragma once

#include "Features/Settings/SettingsSection.hpp"

#include <QWidget>

#include <array>
#include <string>

class QAbstractButton;
class QVBoxLayout;

namespace tw {

class AppModel;

namespace detail {
class SectionButton;
} // namespace detail

class SettingsView : public QWidget {
    Q_OBJECT

public:
    using Section = SettingsSection;

    explicit SettingsView(AppModel& model, QWidget* parent = nullptr);
    ~SettingsView() override;

    // The section on show.
    Section section() const { return section_; }
    // Shows `section`'s pane, built afresh; choosing the section already on show changes nothing.
    void selectSection(Section section);

    // The name of the section the window opened on ("accounts" unless the environment named another).
    const std::string& openingSection() const { return openingSection_; }

    // Connects `pane`'s `openProvidersRequested()` signal, when it has one, to a switch to the
    // providers section; every pane the view builds goes through here.
    void followOpenProviders(QObject* pane);

    // The parts, for tests and previews.
    QWidget* pane() const { return pane_; }
    QWidget* sidebar() const { return sidebar_; }
    QAbstractButton* sectionButton(Section section) const;
    QWidget* environmentBadge() const { return badge_; }
    QWidget* versionLabel() const { return version_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private Q_SLOTS:
    void openProviders() { selectSection(Section::providers); }

private:
    void buildSidebar();
    QWidget* buildFooter();
    void showPane();

    AppModel& model_;
    Section section_;
    std::string openingSection_;
    QWidget* sidebar_ = nullptr;
    std::array<detail::SectionButton*, 4> buttons_{};
    QWidget* badge_ = nullptr;
    QWidget* version_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    QWidget* pane_ = nullptr;
};

} // namespace tw
