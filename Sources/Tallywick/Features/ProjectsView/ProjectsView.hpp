// The Projects tab of a coding assistant's account: the spend-window segments, a header with the
// number of folders and the sort menu, the folders ranked over the window (eight, then "Show all N"),
// and the footnote on where the figures come from. The chosen sort lives in the user defaults under
// "projectsSort"; a stored sort that is unknown or not offered is read differently but never written
// back. While the model changes the window, the header and the list show as placeholders.
#pragma once

#include <QWidget>

#ifndef Q_MOC_RUN
#include "Foundation/Date.hpp"
#include "Support/Model/ProjectUsage.hpp"
#endif

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QActionGroup;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace tw {

class AppModel;
class LoadingRedaction;
class ProjectRow;
class WindowSegments;

namespace detail {
class TokenLabel;
} // namespace detail

class ProjectsView : public QWidget {
    Q_OBJECT

public:
    using PathAction = std::function<void(const std::string&)>;

    ProjectsView(AppModel& model, std::vector<ProjectUsage> projects, QWidget* parent = nullptr);
    ~ProjectsView() override;

    // The account's projects from a republished snapshot; the show-all choice is kept.
    void setProjects(std::vector<ProjectUsage> projects);
    // The source of "now" for the window presets and the rows' times; the current moment by default.
    void setClock(std::function<Date()> clock);
    // What "Show in Folder" does with a path; the file manager over the session bus by default.
    void setRevealAction(PathAction reveal);

    // The sort menu's pick: stores its raw value and ranks again.
    void pickSort(ProjectUsage::Sort sort);
    void toggleShowsAll();

    // For tests.
    const std::vector<ProjectUsage::Sort>& offeredSorts() const { return offered_; }
    ProjectUsage::Sort sortInForce() const { return sort_; }
    const std::vector<ProjectUsage::Ranked>& ranked() const { return ranked_; }
    bool showsAll() const { return showsAll_; }
    // The rows on show, in order.
    std::vector<const ProjectRow*> visibleRows() const;
    QString headerText() const;
    // Empty while the toggle is hidden.
    QString toggleTitle() const;
    bool showsEmptyNote() const;
    // The sort menu's button (titled with the sort in force) and its items, one per offered sort.
    const QToolButton& sortButton() const { return *sortButton_; }
    QMenu& sortMenu() const { return *sortMenu_; }
    const LoadingRedaction& headerRedaction() const { return *headerLoading_; }
    const LoadingRedaction& listRedaction() const { return *listLoading_; }
    WindowSegments& segments() const { return *segments_; }

private:
    class ListCard;
    std::optional<std::string> storedSort() const;
    void refresh();
    void refreshSortMenu();
    void refreshRows(Date now);

    AppModel& model_;
    std::vector<ProjectUsage> projects_;
    std::function<Date()> clock_;
    PathAction reveal_;
    // Where the sort is kept when the model has no defaults store (previews).
    std::optional<std::string> localSort_;
    bool showsAll_ = false;

    std::vector<ProjectUsage::Sort> offered_;
    ProjectUsage::Sort sort_ = ProjectUsage::Sort::cost;
    std::vector<ProjectUsage::Ranked> ranked_;

    WindowSegments* segments_;
    detail::TokenLabel* header_;
    LoadingRedaction* headerLoading_;
    QToolButton* sortButton_;
    QMenu* sortMenu_;
    QActionGroup* sortChoices_;
    detail::TokenLabel* emptyNote_;
    ListCard* list_;
    LoadingRedaction* listLoading_;
    QAbstractButton* toggle_;
    std::vector<ProjectRow*> rows_;
    std::vector<QWidget*> rules_;
};

} // namespace tw
