// One line of the domain board: the name (cut in the middle when long), the registrar when the board
// names registrars, a renewal mark, the days left in words and colour, and the control that
// acknowledges the domain or warns about it again: a button while the pointer is over the row, and
// the row's context menu at any time. The board reuses rows as the list scrolls (set()).
#pragma once

#include <QWidget>

#ifndef Q_MOC_RUN
#include "Features/DomainsView/DomainRowModel.hpp"
#include "Support/Model/DomainBoard.hpp"
#endif

#include <cstdint>
#include <functional>
#include <optional>

class QAbstractButton;
class QMenu;

namespace tw {

class DomainRow : public QWidget {
    Q_OBJECT

public:
    // Days left are counted from the clock's now on the shared calendar.
    DomainRow(const DomainBoard::Entry& entry, bool showsRegistrar, bool isAcknowledged, std::function<void()> onToggle,
              QWidget* parent = nullptr);
    ~DomainRow() override;

    // Shows another entry (or the same one anew) in this row; `daysLeft` is the entry's days left.
    void set(const DomainBoard::Entry& entry, std::optional<int64_t> daysLeft, bool showsRegistrar, bool isAcknowledged,
             std::function<void()> onToggle);

    // The height of every row of a list, by whether rows name their registrar.
    static int rowHeight(bool showsRegistrar);

    const detail::DomainRowModel& model() const { return model_; }
    bool isHovering() const { return hovering_; }
    QAbstractButton* toggleButton() const;
    // The row's context menu, owned by the caller; its one action runs the toggle.
    QMenu* makeContextMenu(QWidget* parent) const;
    // The tooltip at a point of the row, empty where there is none.
    QString toolTipAt(QPoint point) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Geometry;
    struct Layout;
    // Worked out once per entry, width and hover change, so that painting only draws prepared text.
    const Layout& layout() const;
    void invalidate();
    void setHovering(bool hovering);
    void toggle() const;

    DomainRecord domain_;
    detail::DomainRowModel model_;
    std::function<void()> onToggle_;
    bool hovering_ = false;
    struct Parts;
    std::unique_ptr<Parts> parts_;
    mutable std::unique_ptr<Layout> layout_;
};

} // namespace tw
