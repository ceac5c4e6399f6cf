// The spend-window menu that the pill and the segments open: one row per preset, the row of the
// window in force checked, a divider, and "Custom range…", which turns the same menu into the
// compact date-range picker until that picker's Cancel brings the rows back. A row or a completed
// range goes to `onPick`; the owner closes the popover.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace tw {

// Forward declared: the moc of this Qt release cannot parse the concepts the model headers use.
class SpendWindow;
class DateRangePicker;
class PresetRow;

class WindowMenu : public QWidget {
    Q_OBJECT

public:
    WindowMenu(const SpendWindow& current, const std::vector<SpendWindow>& presets,
               std::function<void(const SpendWindow&)> onPick, QWidget* parent = nullptr);
    ~WindowMenu() override;

    // True while the date-range picker stands in place of the rows.
    bool isCustom() const { return picker_ != nullptr; }
    void setCustom(bool custom);

    // The rows in order, "Custom range…" last; the picker while it is shown.
    const std::vector<PresetRow*>& rows() const { return rows_; }
    DateRangePicker* picker() const { return picker_; }

private:
    std::unique_ptr<SpendWindow> current_;
    std::function<void(const SpendWindow&)> onPick_;
    QWidget* list_ = nullptr;
    DateRangePicker* picker_ = nullptr;
    std::vector<PresetRow*> rows_;
};

} // namespace tw
