// One folder of the projects tab: its name over the branch and time of its latest work (cut in the
// middle when long), and on the right the figure of the sort in force over the other figures. The
// tooltip is the full path; the context menu reveals the folder in the file manager or copies its
// path.
#pragma once

#include <QWidget>

#ifndef Q_MOC_RUN
#include "Features/ProjectsView/ProjectRowModel.hpp"
#include "Support/Model/ProjectUsage.hpp"
#endif

#include <functional>
#include <string>

class QMenu;

namespace tw {

namespace detail {
class ElidedLabel;
class TokenLabel;
} // namespace detail

class ProjectRow : public QWidget {
    Q_OBJECT

public:
    using PathAction = std::function<void(const std::string&)>;

    ProjectRow(PathAction onReveal, PathAction onCopy, QWidget* parent = nullptr);
    ~ProjectRow() override;

    void setProject(const ProjectUsage::Ranked& ranked, ProjectUsage::Sort sort, Date now);
    const ProjectRowModel::Texts& texts() const { return texts_; }
    // The text the place line draws at its present width.
    QString shownPlace() const;
    // The row's context menu: "Show in Folder", then "Copy Path".
    QMenu& menu() const { return *menu_; }

private:
    ProjectRowModel::Texts texts_;
    PathAction onReveal_;
    PathAction onCopy_;
    detail::ElidedLabel* name_;
    detail::ElidedLabel* place_;
    detail::TokenLabel* headline_;
    detail::TokenLabel* detail_;
    QMenu* menu_;
};

} // namespace tw
